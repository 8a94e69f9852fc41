// Easing curves, and tweens run by the frame on scaled time.

#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using Engine::Ease;
using Engine::Easing::Evaluate;

// Checks the easing curves against a table of known values, then steps tweens frame by frame and
// compares what they did to an image and a panel with the same curve function. Expected values
// come from elapsed time over duration, so the frame lengths in each test are part of its
// arithmetic. The fixture's tests share a small scene that SetUp builds, while the last test makes
// its own runtime to see a tween refused when nothing drives it.
struct EaseCase {
    float t;
    float outQuad;
    float outBounce;
};

// Out-quad is t(2 - t). Out-bounce is Penner's: four parabolas of 7.5625 t^2 meeting the target
// at 1/2.75, 2/2.75 and 2.5/2.75, the rebounds lifting to 0.75, 0.9375 and 0.984375 below it.
const EaseCase kEaseCases[] = {
    {0.0f, 0.0f, 0.0f},
    {0.2f, 0.36f, 0.3025f},
    {1.0f / 2.75f, 1.0f - (1.0f - 1.0f / 2.75f) * (1.0f - 1.0f / 2.75f), 1.0f}, // first arrival
    {0.5f, 0.75f, 0.765625f},
    {2.0f / 2.75f, 1.0f - (1.0f - 2.0f / 2.75f) * (1.0f - 2.0f / 2.75f), 1.0f}, // second arrival
    {0.8f, 0.96f, 0.94f},
    {0.95f, 0.9975f, 0.98453125f},
    {1.0f, 1.0f, 1.0f},
    {-0.5f, 0.0f, 0.0f}, // clamped
    {1.5f, 1.0f, 1.0f},  // clamped
};

TEST(Easing, OutQuadAndOutBounceAtATableOfTimes) {
    // For t = 0.5 out-quad gives 0.5 * 1.5 = 0.75, while out-bounce is on its second parabola:
    // 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
    for (const EaseCase& c : kEaseCases) {
        EXPECT_NEAR(Evaluate(Ease::OutQuad, c.t), c.outQuad, 1e-5f) << "t = " << c.t;
        EXPECT_NEAR(Evaluate(Ease::OutBounce, c.t), c.outBounce, 1e-5f) << "t = " << c.t;
    }
}

TEST(Easing, OutBounceReboundsBelowTheTargetAndNeverPastIt) {
    int arrivals = 0;
    bool wasAtTarget = false;
    float previous = 0.0f;
    for (int i = 0; i <= 10000; ++i) {
        const float t = static_cast<float>(i) / 10000.0f;
        const float value = Evaluate(Ease::OutBounce, t);
        ASSERT_LE(value, 1.0f + 1e-6f) << "t = " << t;
        ASSERT_GE(value, 0.0f) << "t = " << t;
        // Count the touches of the target: a rise to it after a fall.
        const bool atTarget = value > 0.999f && value >= previous;
        // One touch spans several samples, so only the first of them counts. The flag clears
        // between touches because even the smallest rebound dips to 0.984375, under the 0.999
        // threshold.
        arrivals += atTarget && !wasAtTarget ? 1 : 0;
        wasAtTarget = value > 0.999f;
        previous = value;
    }
    EXPECT_EQ(arrivals, 4); // three rebounds, then the end
}

class TweenTest : public Testing::UiTest {
protected:
    void SetUp() override {
        // The panel is a child of the image's object, so destroying that object takes both tween
        // targets away.
        LoadScene([&] {
            Engine::GameObject& popUp = MakeRect(MakeCanvas("Canvas"), "PopUp");
            image = &popUp.AddComponent<Engine::Image>();
            panel = MakeRect(popUp, "Panel").GetComponent<Engine::RectTransform>();
        });
    }
    Engine::Image* image = nullptr;
    Engine::RectTransform* panel = nullptr;
};

TEST_F(TweenTest, FadeStartedInAFrameRunsFromTheNextWithTheDefaultEasing) {
    // 600 units down is 300 pixels on this screen, which puts the button's centre at y = 480 - 300
    // = 180, where the tap lands.
    Engine::Button* open = &MakeButton(MakeCanvas("Menu", 10), "Open", {200, 120}, {0, -600});
    image->SetAlpha(0.0f);
    open->onClick.AddListener([&] { Engine::Tween::Fade(*image, 0.75f, 0.4f); });
    Tap({270, 180}); // the click's frame takes no step
    EXPECT_FLOAT_EQ(image->alpha(), 0.0f);
    runtime.Frame(0.1);
    // A quarter of the 0.4 s has passed: out-quad gives 0.25 * 1.75 = 0.4375, so alpha is about
    // 0.328.
    EXPECT_NEAR(image->alpha(), 0.75f * Evaluate(Ease::OutQuad, 0.25f), 1e-5f);
    runtime.Frame(0.1);
    EXPECT_NEAR(image->alpha(), 0.75f * 0.75f, 1e-5f);
    runtime.Frame(0.1);
    EXPECT_LT(image->alpha(), 0.75f);
    runtime.Frame(0.1);
    EXPECT_FLOAT_EQ(image->alpha(), 0.75f);
    EXPECT_EQ(Engine::Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ScaleWithOutBounceFollowsTheCurveOnScaledTime) {
    bool completed = false;
    // Started between frames: the next frame is its first step.
    Engine::Tween::Scale(*panel, 0.0f, 0.3f).SetEase(Ease::OutBounce).OnComplete([&] {
        completed = true;
    });
    runtime.Frame(0.06);
    // 0.06 s of 0.3 s is t = 0.2, where the curve is at 0.3025, so the scale has come down from 1
    // to 0.6975.
    EXPECT_NEAR(panel->localScale().x, 1.0f - Evaluate(Ease::OutBounce, 0.2f), 1e-5f);
    Engine::Time::SetTimeScale(0.0f); // paused game time holds the tween
    runtime.Frame(0.06);
    EXPECT_NEAR(panel->localScale().y, 1.0f - Evaluate(Ease::OutBounce, 0.2f), 1e-5f);
    Engine::Time::SetTimeScale(0.5f);
    runtime.Frame(0.06); // 0.03 s of game time
    // 0.06 + 0 + 0.03 s of game time is t = 0.3. The three checks read x, y and z in turn, so they
    // also show that the scale is uniform.
    EXPECT_NEAR(panel->localScale().z, 1.0f - Evaluate(Ease::OutBounce, 0.3f), 1e-5f);
    // Full speed has to return here: at half speed the three frames below would add only 0.15 s
    // and leave the tween at 0.24 s of 0.3 s.
    Engine::Time::SetTimeScale(1.0f);
    EXPECT_FALSE(completed);
    runtime.Frame(0.1);
    runtime.Frame(0.1);
    runtime.Frame(0.1);
    EXPECT_EQ(panel->localScale(), glm::vec3(0.0f));
    EXPECT_TRUE(completed);
}

TEST_F(TweenTest, ATweenOnADestroyedTargetEndsQuietly) {
    bool completed = false;
    Engine::Tween::Fade(*image, 0.0f, 0.15f).OnComplete([&] { completed = true; });
    Engine::Tween::Scale(*panel, 0.0f, 0.3f);
    runtime.Frame(0.02);
    runtime.Frame(0.05);
    Engine::Destroy(image->gameObject()); // the panel goes with it
    const float alphaThen = image->alpha();
    const glm::vec3 scaleThen = panel->localScale();
    EXPECT_FALSE(Engine::Tween::IsTweening(*image));
    // These frames add 0.4 s, past the end of both tweens, so one that was still running would
    // have changed its value or called its callback.
    runtime.Frame(0.2);
    runtime.Frame(0.2);
    EXPECT_EQ(image->alpha(), alphaThen);
    EXPECT_EQ(panel->localScale(), scaleThen);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Engine::Tween::ActiveCount(), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEnd) {
    // Linear easing makes the stopping point plain: five frames of 0.1 s are half of the one
    // second, so alpha stays at 0.5.
    auto fade = Engine::Tween::Fade(*image, 0.0f, 1.0f).SetEase(Ease::Linear);
    int completions = 0;
    Engine::Tween::Scale(*panel, 2.0f, 1.0f).OnComplete([&] { ++completions; });
    Frames(5, 0.1);
    Engine::Tween::Kill(fade);
    EXPECT_FALSE(fade.IsActive());
    runtime.Frame(0.1);
    EXPECT_NEAR(image->alpha(), 0.5f, 1e-5f);
    // Killing by target returns how many tweens it ended. With true it also sets the end value and
    // runs the completion callback, which a second call must not repeat.
    EXPECT_EQ(Engine::Tween::Kill(*panel, true), 1);
    EXPECT_EQ(panel->localScale(), glm::vec3(2.0f));
    EXPECT_EQ(completions, 1);
    Engine::Tween::Kill(fade); // a finished handle is harmless
    EXPECT_EQ(Engine::Tween::Kill(*panel, true), 0);
    EXPECT_EQ(completions, 1);
}

TEST(TweenWithoutSystem, IsRefusedWithAnError) {
    Engine::Log::Capture log;
    Engine::Runtime runtime;
    runtime.RegisterScene("Test", 0, [] {});
    runtime.LoadSceneNow(0);
    auto& image = Engine::GameObject::Create("Image").AddComponent<Engine::Image>();
    // The refused call still returns a handle, an inactive one, so callers can query it without a
    // special case.
    const Engine::TweenHandle handle = Engine::Tween::Fade(image, 0.0f, 1.0f);
    EXPECT_FALSE(handle.IsActive());
    EXPECT_EQ(Testing::ErrorsContaining(log, "No tween system is running"), 1);
}

} // namespace
