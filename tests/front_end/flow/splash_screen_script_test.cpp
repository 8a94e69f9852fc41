/*
 * Plays the splash scene against a test configuration server and checks when, and with which kind
 * of transition, it gives way to the menu. Each test sets the route for /config.json before
 * StartSplash, which registers the three scenes and enters the first; frames then run until the
 * fetch has succeeded or its failure has been logged. A set SceneFader::canvasObject tells a faded
 * transition from a plain scene change.
 */
#include "flow_fixture.h"
#include "front_end/flow/splash_screen_script.h"
#include "support/config_server.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Testing::FlowTest;

using TestSupport::ConfigServer;

class SplashTest : public FlowTest {
protected:
    // Splash (0) with the managers and the script leading to "Menu" (1); "Next" (2).
    void StartSplash() {
        AddFlowScene("Splash", [] {
            Engine::GameObject::Create("Splash").AddComponent<SplashScreenScript>().sceneToLoad =
                "Menu";
        });
        AddFlowScene("Menu");
        AddFlowScene("Next");
        Enter(0);
    }
    bool Arrived() {
        // The instance is tested before its flag, so the condition is simply false while no
        // APIManager exists.
        return RunUntil([] { return APIManager::Instance && APIManager::Instance->isDataFatched; });
    }
};

TEST_F(SplashTest, ConfigurationArrivedMovesOnWithAFade) {
    ConfigServer().Route("/config.json", Document());
    StartSplash();
    ASSERT_TRUE(Arrived());
    Frames(1);
    ASSERT_TRUE(SceneFader::canvasObject) << "a faded transition started";
    EXPECT_EQ(ActiveScene(), "Splash");
    // The scene must have changed 0.55 s into the fade, and the fade's canvas must be gone 0.8 s
    // after that.
    Seconds(0.55);
    EXPECT_EQ(ActiveScene(), "Menu");
    Seconds(0.8);
    EXPECT_FALSE(SceneFader::canvasObject);
    EXPECT_EQ(Info("OnFailded"), 0);
}

TEST_F(SplashTest, FailedFetchMovesOnFourSecondsLaterWithoutAFade) {
    ConfigServer().Route("/config.json", TestSupport::HttpRoute{404, "gone"});
    StartSplash();
    ASSERT_TRUE(RunUntil([this] { return Info("OnFailded") == 1; }));
    const double failedAt = Engine::Time::time();
    // The 5 s bound ends the loop if the scene never changes; the checks below then fail instead
    // of the test hanging.
    while (ActiveScene() == "Splash" && Engine::Time::time() - failedAt < 5.0) {
        EXPECT_FALSE(SceneFader::canvasObject) << "no fade";
        Frames(1);
    }
    EXPECT_EQ(ActiveScene(), "Menu");
    EXPECT_NEAR(Engine::Time::time() - failedAt, 4.0, 0.05);
    EXPECT_FALSE(APIManager::Instance->isDataFatched);
}

TEST_F(SplashTest, RefusedDocumentCountsAsAFailedFetch) {
    // Text that is not a JSON object applies nothing: waiting for it would hold the splash.
    ConfigServer().Route("/config.json", "\"just a string\"");
    StartSplash();
    ASSERT_TRUE(RunUntil([this] { return Info("OnFailded") == 1; }));
    Seconds(4.1);
    EXPECT_EQ(ActiveScene(), "Menu");
}

TEST_F(SplashTest, NotInTheStoreOpensTheNoticeWhoseCancelFadesOn) {
    ConfigServer().Route("/config.json", Document("\"is_available_on_store\": \"no\""));
    StartSplash();
    ASSERT_TRUE(Arrived());
    Frames(1);
    ASSERT_EQ(CountOpen("AvailableOnStorePopUp"), 1);
    EXPECT_FALSE(SceneFader::canvasObject);
    // Six seconds outlast the four-second wait of a failed fetch, so a timer running on behind the
    // notice would show here.
    Seconds(6.0);
    EXPECT_EQ(ActiveScene(), "Splash") << "the splash stays while the notice is up";

    SceneFader::ConnectStoreNotice(); // the scene list does this once per process
    Seconds(0.5);                     // the notice's entrance
    Engine::GameObject* cancel = Engine::GameObject::Find("Cancel");
    ASSERT_NE(cancel, nullptr);
    Tap(CentreOf(*cancel));
    EXPECT_TRUE(SceneFader::canvasObject) << "cancel fades on";
    Seconds(0.6);
    EXPECT_EQ(ActiveScene(), "Menu") << "active build index + 1";
}

TEST_F(SplashTest, DestroyedSplashNoLongerListens) {
    ConfigServer().Route("/config.json", Document());
    StartSplash();
    ASSERT_TRUE(Arrived());
    // Long enough for the first fade to finish and drop its canvas, so a canvas seen below could
    // only belong to a new transition.
    Seconds(1.5);
    ASSERT_EQ(ActiveScene(), "Menu");
    Configure(); // a later document: the splash is gone and moves nothing
    Frames(1);
    EXPECT_FALSE(SceneFader::canvasObject);
}

} // namespace
