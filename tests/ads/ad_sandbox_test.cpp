// The advert test panel with the three scene-persistent managers, played headless by a touch
// script through the real input path, against the bundled configuration and pictures.

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "ads/available_on_store_pop_up.h"
#include "ads/banner_ad_pop_up.h"
#include "ads/interstitial_ad_pop_up.h"
#include "fixture/engine_fixture.h"
#include "front_end/global_variables.h"
#include "front_end/sound_manager.h"
#include "platform/ads/test_ad_network.h"
#include "platform/ads/test_ad_view.h"
#include "platform/audio/audio_device.h"
#include "platform/input/input_source.h"
#include "platform/os/os.h"
#include "platform/run/run_systems.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/ui.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/templates/ads/ad_test_panel.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Engine::Ads::AdKind;

// Runs one scene against a fixed timeline: the touch script presses the panel's buttons, and the
// test advances the clock to chosen moments and looks at the result. The times in the test and in
// the script belong together, so moving a touch means moving the checks around it.
class AdSandboxTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        Engine::Screen::SetSize(540, 960);
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        // Keeps settings in memory, so a run neither reads nor changes any stored on disk.
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        // Records addresses instead of opening a browser. The handler captures this fixture, so
        // TearDown has to put the previous one back before the fixture goes away.
        previousOpener = Engine::Os::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        auto script =
            Engine::TouchScript::Load(std::string(BRIMVALE_TESTS_DIR) + "/ads/ad_sandbox.touches");
        ASSERT_TRUE(script);
        // The app's systems but physics, push and the renderer; the network with the app's own
        // options: loads 1 s, rewards after 5 s.
        using Engine::RunSystems;
        // Built here rather than as a plain member because it needs the loaded script, which is
        // moved into it. The script must have passed the check above first.
        systems.emplace(runtime, RunSystems::Options{
                                     .parts = RunSystems::kInput | RunSystems::kUi |
                                              RunSystems::kHttp | RunSystems::kAudioClock |
                                              RunSystems::kAds | RunSystems::kTweens,
                                     .input = Engine::InputSource::FromScript(std::move(*script))});
        LoadScene(
            [] {
                // The name matters: pop-ups are placed under the object called "Canvas", and Open
                // looks there for them.
                Engine::GameObject& canvas = Engine::GameObject::Create("Canvas");
                canvas.AddComponent<Engine::RectTransform>();
                canvas.AddComponent<Engine::Canvas>();
                canvas.AddComponent<Engine::CanvasScaler>();
                canvas.AddComponent<Engine::GraphicRaycaster>();
                Scenes::CreateAdvertManagers();
                Scenes::CreateSoundManager();
                Scenes::CreateAdTestPanel(canvas.transform());
            },
            "AdSandbox");
    }
    // The base class clears up while the run systems still exist, and only then are they
    // destroyed. The URL handler, the audio device and the input state are shared by the process,
    // so they are put back for the next test.
    void TearDown() override {
        EngineTest::TearDown();
        systems.reset();
        Engine::Os::SetUrlOpener(previousOpener);
        Engine::AudioDevice::Close();
        Engine::Input::SetFrame({});
    }
    // Frames of 0.02 s until `seconds` of the script's time; the configuration and pictures
    // are local files, which need a moment of real time now and then.
    void RunTo(double seconds) {
        // The argument is a point on the clock, not a duration: RunTo(2.5) after RunTo(0.9) runs
        // 1.6 s. Unscaled time keeps it moving if the game is paused, and the small tolerance
        // stops rounding in the summed 0.02 s steps from adding a frame.
        while (Engine::Time::unscaledTime() + 1e-9 < seconds) {
            Frames(1);
            // 25 frames are 0.5 s of script time, so the real sleep adds only about 2 ms per
            // simulated second.
            if (Engine::Time::frameCount() % 25 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    static int Open(const std::string& name) {
        int count = 0;
        for (Engine::Transform* child :
             Engine::GameObject::Find("Canvas")->transform().children()) {
            // A pop-up already marked as destroyed may still be listed under the canvas, so it is
            // left out of the count.
            count += !child->gameObject().IsDestroyed() &&
                     child->gameObject().name() == name + "(Clone)";
        }
        return count;
    }
    // Gives null when no such pop-up exists, so the test asserts the open count before it
    // dereferences the result.
    template <class T> static T* OpenPopUp() { return Engine::FindObjectOfType<T>(); }

    std::optional<Engine::RunSystems> systems;
    Engine::Os::UrlOpener previousOpener;
    std::vector<std::string> opened;
};

TEST_F(AdSandboxTest, EveryAdvertKindShowsAndClosesAndEveryInHousePopUpIsSeen) {
    RunTo(0.9);
    ASSERT_TRUE(APIManager::Instance && APIManager::Instance->isDataFatched);
    auto* view = Engine::FindObjectOfType<Engine::Ads::TestAdView>();
    ASSERT_NE(view, nullptr);

    RunTo(2.5);
    EXPECT_EQ(view->Banners().size(), 1u) << "network banner on screen";
    RunTo(3.5);
    EXPECT_TRUE(view->Banners().empty());

    RunTo(4.5);
    ASSERT_EQ(Open("BannerAdPopUp"), 1);
    EXPECT_TRUE(OpenPopUp<BannerAdPopUp>()->bannerAdImage->sprite().IsSet()) << "bundled picture";
    RunTo(5.5);
    EXPECT_EQ(Open("BannerAdPopUp"), 0);

    RunTo(6.8);
    ASSERT_EQ(Open("InterstitialAdPopUp"), 1);
    EXPECT_TRUE(OpenPopUp<InterstitialAdPopUp>()->interstitialAdImage->sprite().IsSet());
    RunTo(7.8);
    EXPECT_EQ(Open("InterstitialAdPopUp"), 0);

    RunTo(8.5);
    ASSERT_TRUE(view->ShowsFullScreen());
    EXPECT_EQ(systems->ads().FullScreen()->kind, AdKind::Rewarded);
    EXPECT_EQ(view->CountdownText(), "Reward in 5 s");
    EXPECT_TRUE(SoundManager::Instance->audioForMusic->voice().IsPaused());
    // The advert was up by 8.5 s and pays after 5 s, so by 14.0 s the reward is due.
    RunTo(14.0);
    EXPECT_EQ(view->CountdownText(), "Reward earned");
    RunTo(14.5);
    EXPECT_FALSE(view->ShowsFullScreen());
    EXPECT_TRUE(SoundManager::Instance->audioForMusic->isPlaying());
    EXPECT_EQ(log.Count(Engine::Log::Level::Info, "HandleRewardedAdRewarded event received for"),
              1);

    RunTo(15.5);
    EXPECT_FALSE(systems->ads().FullScreen()) << "the cool-down holds it back";
    // Taken while the request is being held back, so the next check shows that exactly one new
    // interstitial was requested by 38.5 s.
    const int creates = systems->ads().CountCalls("Create Interstitial brimvale-test-interstitial");
    RunTo(38.5);
    EXPECT_EQ(systems->ads().CountCalls("Create Interstitial brimvale-test-interstitial"),
              creates + 1);
    RunTo(39.8);
    EXPECT_FALSE(systems->ads().FullScreen()) << "two requests passed over";
    // Two passed-over requests leave the counter at 2, so it was counting from 0. The third
    // request finds it there and goes through.
    EXPECT_EQ(AdManager::Instance->adcounter, 2);
    RunTo(40.5);
    ASSERT_TRUE(view->ShowsFullScreen());
    EXPECT_EQ(systems->ads().FullScreen()->kind, AdKind::Interstitial);
    RunTo(41.5);
    EXPECT_FALSE(view->ShowsFullScreen());

    RunTo(42.8);
    ASSERT_EQ(Open("AvailableOnStorePopUp"), 1);
    EXPECT_EQ(OpenPopUp<AvailableOnStorePopUp>()->titleText->text(), "Brimvale Chase has moved");
    // Shows that the script has no touches left, so the timeline above covered all of it.
    EXPECT_TRUE(systems->input().ScriptFinished());
    EXPECT_TRUE(opened.empty()); // no advertised page was tapped
}

} // namespace
