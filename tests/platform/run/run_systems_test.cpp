// A run's systems keep the frame order whatever order a caller adds them in, and the advert and
// push parts are the game's network and service exactly while they exist.

#include "platform/ads/ad_network.h"
#include "platform/input/input.h"
#include "platform/input/input_source.h"
#include "platform/push/push_service.h"
#include "platform/run/run_systems.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using Engine::RunSystems;

class RunSystemsTest : public Testing::UiTest {};

TEST_F(RunSystemsTest, InputAddedAfterTheUiStillComesFirstInTheFrame) {
    int clicks = 0;
    LoadScene([&clicks] {
        Engine::GameObject& canvas = MakeCanvas("Canvas");
        MakeButton(canvas, "Button", {2000, 4000}).onClick.AddListener([&clicks] { ++clicks; });
    });
    // Read each frame at unscaled 0.02, 0.04, ...: down in the first, up in the second.
    systems.Add({.parts = RunSystems::kInput,
                 .input = Engine::InputSource::FromScript(
                     Engine::TouchScript::Parse("0.01 began 0 270 480\n0.03 ended 0 270 480\n"))});
    Frames(1);
    EXPECT_EQ(clicks, 0);
    Frames(1);
    ASSERT_EQ(Engine::Input::touches().size(), 1u);
    EXPECT_EQ(Engine::Input::touches()[0].phase, Engine::TouchPhase::Ended);
    EXPECT_EQ(clicks, 1) << "the UI read the touches the input published in the same frame";
}

TEST_F(RunSystemsTest, AdvertsAndPushAreInstalledWhileTheirPartsExist) {
    EXPECT_EQ(Engine::Ads::Installed(), nullptr);
    systems.Add({.parts = RunSystems::kAds | RunSystems::kPush});
    EXPECT_EQ(Engine::Ads::Installed(), &systems.ads());
    EXPECT_EQ(&Engine::Push::Service(), &systems.push());

    systems.Add({.parts = RunSystems::kPhysics}); // re-registering leaves them installed
    EXPECT_EQ(Engine::Ads::Installed(), &systems.ads());

    systems.Remove(RunSystems::kAds | RunSystems::kPush);
    EXPECT_FALSE(systems.Has(RunSystems::kAds));
    EXPECT_EQ(Engine::Ads::Installed(), nullptr);
    EXPECT_TRUE(systems.Has(RunSystems::kUi)) << "other parts stay";
}

} // namespace
