// The splash with the configuration bundled with the game (the build's own setting): the run a
// player starts offline.

#include "scene_flow_fixture.h"

#include <gtest/gtest.h>

namespace {

using Testing::SceneFlowTest;

TEST_F(SceneFlowTest, BundledConfigurationFadesFromTheSplashToTheMenu) {
    ASSERT_EQ(GlobalVariables::apiURL.rfind("file://", 0), 0u);
    Start("Splash");
    ASSERT_TRUE(RunUntil([] { return APIManager::Instance->isDataFatched; }));
    EXPECT_TRUE(APIManager::Instance->is_available_on_store);
    Frames(1);
    ASSERT_TRUE(SceneFader::canvasObject) << "a faded transition";
    EXPECT_EQ(ActiveScene(), "Splash");
    ASSERT_TRUE(WaitForScene("MainMenu", 1.0));
    Seconds(1.0);
    EXPECT_FALSE(SceneFader::canvasObject);
    EXPECT_EQ(Info("OnFailded"), 0);
    EXPECT_EQ(CountOpen("AvailableOnStorePopUp"), 0);
}

} // namespace
