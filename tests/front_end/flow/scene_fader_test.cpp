/*
 * Follows a scene change through a fading overlay: the screen darkens, the target scene loads
 * while it is dark, then it clears and the fader removes its canvas. That canvas lives in the
 * persistent scene, so it survives the load and blocks taps on both the old scene and the new one.
 * The tests step frames and read the overlay's alpha, the active scene and the click counters.
 * They also cover how the target is chosen by name or index, what happens when it does not exist,
 * and the plain loads without a fade.
 */
#include "flow_fixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using Testing::FlowTest;

class SceneFaderTest : public FlowTest {
protected:
    // Build indices follow the order here: A is 0, B is 1 and C is 2. Each test begins in A.
    void SetUp() override {
        AddFlowScene("A");
        AddFlowScene("B");
        AddFlowScene("C");
        Enter(0);
        Configure(); // the guard of HideBanner needs a configuration
    }
};

TEST_F(SceneFaderTest, TransitionMakesItsOwnCanvasAboveTheGameThatSurvivesTheLoad) {
    SceneFader::PlayTransition(1.0f, std::string("B"), 0);

    ASSERT_TRUE(SceneFader::canvasObject);
    Engine::GameObject& canvasObject = *SceneFader::canvasObject;
    EXPECT_EQ(canvasObject.name(), "SceneFaderObject");
    EXPECT_EQ(&canvasObject.scene(), &runtime.persistentScene());
    auto* canvas = canvasObject.GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->worldCamera(), nullptr);
    EXPECT_EQ(canvas->sortingOrder(), 20);
    EXPECT_NE(canvasObject.GetComponent<Engine::GraphicRaycaster>(), nullptr);

    // The overlay first (drawn beneath), the fader object last.
    ASSERT_EQ(canvasObject.transform().childCount(), 2);
    EXPECT_EQ(canvasObject.transform().GetChild(0).gameObject().name(), "Overlay");
    EXPECT_EQ(canvasObject.transform().GetChild(1).gameObject().name(), "SceneFader");
    EXPECT_NE(canvasObject.transform().GetChild(1).gameObject().GetComponent<SceneFader>(),
              nullptr);
    Engine::Image* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    // Fully transparent black: the overlay is in place from the first moment but does not darken
    // anything yet.
    EXPECT_EQ(overlay->color(), (Engine::Color{0, 0, 0, 0}));
    const auto* rect = overlay->gameObject().GetComponent<Engine::RectTransform>();
    EXPECT_EQ(rect->sizeDelta(), canvas->size());
    EXPECT_EQ(rect->GetScreenRect(), (Engine::Rect{0, 0, 540, 960})); // covers the screen
}

// The overlay's alpha and the active scene at each step of a one-second transition.
TEST_F(SceneFaderTest, OneSecondTransitionDarkensRequestsHoldsAndClears) {
    SceneFader::PlayTransition(1.0f, std::string("B"), 0);
    const double start = Engine::Time::time();
    // -1 means not seen yet. Each time is stored once, at the first frame that shows the event,
    // and a value left at -1 fails its check after the loop.
    double loadedAt = -1.0, clearingAt = -1.0, goneAt = -1.0;
    float alphaAtQuarter = -1.0f;
    float previous = 0.0f;
    while (Engine::Time::time() - start < 2.0) {
        Frames(1);
        const double t = Engine::Time::time() - start;
        if (loadedAt < 0 && ActiveScene() == "B") {
            loadedAt = t;
        }
        // Fetched again in each frame, because the overlay is destroyed during the loop and an
        // older pointer would dangle.
        Engine::Image* overlay = Overlay();
        if (overlay == nullptr) {
            if (goneAt < 0) {
                goneAt = t;
            }
            continue;
        }
        const float alpha = overlay->alpha();
        // The checked spans leave gaps around 0.5 s and 0.75 s, where a frame may fall on either
        // side of the change between phases.
        if (t < 0.49) {
            EXPECT_GE(alpha, previous) << "darkening at " << t;
        } else if (t > 0.52 && t < 0.74) {
            EXPECT_FLOAT_EQ(alpha, 1.0f) << "dark while the scenes swap, at " << t;
            EXPECT_EQ(overlay->color(), (Engine::Color{0, 0, 0, 1}));
        } else if (t > 0.78 && clearingAt < 0 && alpha < 1.0f) {
            clearingAt = t;
        }
        // A narrow window around the middle of the darkening. If no frame landed in it, the value
        // would stay -1 and fail the check below.
        if (t > 0.24 && t < 0.26) {
            alphaAtQuarter = alpha;
        }
        previous = alpha;
    }
    // The tolerance of about one frame, since an event is noticed only at the end of the frame in
    // which it happens.
    const double frame = 0.021;
    EXPECT_GT(alphaAtQuarter, 0.3f);
    EXPECT_LT(alphaAtQuarter, 1.0f);
    EXPECT_NEAR(loadedAt, 0.5, 2 * frame); // asked for at 0.5 s, in at a frame after
    EXPECT_GT(loadedAt, 0.5);
    EXPECT_NEAR(clearingAt, 0.8, 2 * frame); // the fade-out's first step follows 0.75 s
    // For a duration of 1 s: 0.5 s of darkening, 0.25 s dark and 0.5 s of clearing add up to 1.25
    // s.
    EXPECT_NEAR(goneAt, 1.25, frame);
    EXPECT_FALSE(SceneFader::canvasObject);
    EXPECT_EQ(ActiveScene(), "B");
}

// The name is optional so that no name at all (load by index) stays distinct from an empty name,
// which still counts as a name.
struct TargetCase {
    std::optional<std::string> sceneName;
    int sceneIndex;
    const char* expected;
    const char* why;
};

class SceneFaderTargetTest : public SceneFaderTest,
                             public ::testing::WithParamInterface<TargetCase> {};

TEST_P(SceneFaderTargetTest, NameWinsOverIndex) {
    SceneFader::PlayTransition(1.0f, GetParam().sceneName, GetParam().sceneIndex);
    // Longer than the 1.25 s that a one-second transition takes, so the cleanup is over as well.
    Seconds(1.4);
    EXPECT_EQ(ActiveScene(), GetParam().expected) << GetParam().why;
    EXPECT_FALSE(SceneFader::canvasObject) << "cleaned up whatever loaded";
}

// Starting from A, an expected "A" means that nothing else was loaded. "Nowhere" with index 1
// shows that a failed name does not fall back to the index, which would have given B.
INSTANTIATE_TEST_SUITE_P(
    Targets, SceneFaderTargetTest,
    ::testing::Values(TargetCase{"C", 1, "C", "a name ignores the index"},
                      TargetCase{std::nullopt, 2, "C", "no name loads by index"},
                      TargetCase{std::nullopt, 0, "A", "the active scene again"},
                      TargetCase{"Nowhere", 1, "A", "an unknown name loads nothing"},
                      TargetCase{std::string(), 1, "A", "an empty name is a name"},
                      TargetCase{std::nullopt, 9, "A", "an unknown index loads nothing"}));

TEST_F(SceneFaderTest, UnknownSceneIsReportedAndTheTransitionStillCleansUp) {
    SceneFader::PlayTransition(1.0f, std::string("Nowhere"), 0);
    Seconds(1.4);
    // Exactly one report: the failed load is not tried again during the rest of the transition.
    EXPECT_EQ(Testing::ErrorsContaining(log, "no scene named Nowhere"), 1);
    EXPECT_FALSE(SceneFader::canvasObject);
}

TEST_F(SceneFaderTest, TapDuringTransitionReachesNothing) {
    Tap(ScreenCentre());
    ASSERT_EQ(Clicks(), 1) << "the button is where the taps go";

    SceneFader::PlayTransition(1.0f, std::string("B"), 0);
    Tap(ScreenCentre()); // the overlay is still clear here, and takes the tap all the same
    EXPECT_EQ(Clicks(), 1);
    while (ActiveScene() != "B") {
        Frames(1);
    }
    Tap(ScreenCentre()); // the new scene, under the clearing overlay
    // B has its own counter, which starts at 0, so the click counted in A is gone and this tap was
    // not counted.
    EXPECT_EQ(Clicks(), 0);
    Seconds(1.0);
    ASSERT_FALSE(SceneFader::canvasObject);
    // With the canvas gone the same point reaches the button again, which shows that the overlay
    // was what stopped the earlier taps.
    Tap(ScreenCentre());
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(SceneFaderTest, EveryTransitionHidesTheBanners) {
    Ads().ShowBanner();
    ASSERT_TRUE(RunUntil([this] { return !network.VisibleBanners().empty(); }));
    // Opens the pop-up kind of banner beside the network's, so that the transition has both to
    // remove.
    Ads().OpenPopUp("BannerAdPopUp", "Bottom", 100.0f);
    ASSERT_EQ(CountOpen("BannerAdPopUp"), 1);

    SceneFader::PlayTransition(1.0f, std::string("B"), 0);
    // No frame has run since the call, so both are hidden at once and not in the course of the
    // fade.
    EXPECT_TRUE(network.VisibleBanners().empty());
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);
}

TEST_F(SceneFaderTest, PlainLoadsWithoutFade) {
    Enter(2);
    auto& fader = Engine::GameObject::Create("Loader").AddComponent<SceneFader>();
    // C has index 2, so the scene before it is B with index 1.
    fader.LoadPreviousScene();
    EXPECT_EQ(ActiveScene(), "C") << "asynchronous: not at once";
    Frames(2);
    EXPECT_EQ(ActiveScene(), "B");
    // A new loader is needed, because the first one belonged to scene C and went away with it.
    Engine::GameObject::Create("Loader").AddComponent<SceneFader>().LoadNextScene("A");
    Frames(2);
    EXPECT_EQ(ActiveScene(), "A");
}

} // namespace
