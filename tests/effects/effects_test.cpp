/*
 * Runs three effect components frame by frame in a small scene: one destroys its own object after
 * a lifetime, one spawns templates at set times of a repeating cycle, and one writes a gradient
 * into particle systems. The tests register or build what they need inside LoadScene, then advance
 * a counted number of frames of known length, so the outcome follows from summed frame times and
 * not from the clock on the wall. Spawned effects are recognised in the active scene by the name
 * of their copies. The fixture clears the registered templates after each test, so none carries
 * over into the next.
 */
#include "effects/destroy_me.h"
#include "effects/instantiate_effect_caller.h"
#include "effects/particle_color_changer.h"
#include "fixture/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

// One sixteenth of a second: 4 frames make 0.25 s, 16 make 1 s and 160 make 10 s.
constexpr double kStep = 0.0625; // exact in binary, so timers add up without rounding

class EffectsTest : public Testing::EngineTest {
protected:
    void TearDown() override {
        Engine::Resources::Clear();
        EngineTest::TearDown();
    }
    // Compares the whole name, so a template registered as "Effects/Spark" is counted under
    // "Spark": its copy is called "Spark(Clone)", without the folder. Objects in scenes other than
    // the active one are not counted.
    int Spawned(const std::string& name) {
        int count = 0;
        for (const auto& object : runtime.activeScene().objects()) {
            count += object->name() == name + "(Clone)" ? 1 : 0;
        }
        return count;
    }
};

TEST_F(EffectsTest, DestroyMeRemovesItsObjectWhenItsLifetimeHasAddedUp) {
    Engine::Ref<destroyMe> effect;
    LoadScene([&] { effect = Engine::GameObject::Create("smoke").AddComponent<destroyMe>(); });
    Frames(159, kStep); // 9.9375 s
    EXPECT_TRUE(effect.IsPresent());
    // Frame 160 brings the sum to exactly 10 s, and reaching that value is already enough; no
    // further frame is needed.
    Frames(1, kStep);
    EXPECT_TRUE(effect.IsAbsent());
    EXPECT_EQ(Engine::GameObject::Find("smoke"), nullptr);
}

TEST_F(EffectsTest, ChainFiresEachEntryOncePerCycleInListOrder) {
    Engine::Resources::Register("Effects/Spark", [](Engine::GameObject&) {});
    Engine::Resources::Register("Effects/Flash", [](Engine::GameObject&) {});
    instantiateEffectCaller* caller = nullptr;
    LoadScene([&] {
        auto& locator = Engine::GameObject::Create("locator").transform();
        // Away from the origin, so the position check below can tell a copy placed at the locator
        // from one left at a default position.
        locator.SetPosition({4, 0, 2});
        caller = &Engine::GameObject::Create("chain").AddComponent<instantiateEffectCaller>();
        caller->timeLimit = 1.0f;
        caller->chainEffectList = {
            {false, 0.25f, Engine::Resources::Load("Effects/Spark"), locator},
            {false, 0.25f, Engine::Resources::Load("Effects/Flash"), locator},
            {false, 5.0f, Engine::Resources::Load("Effects/Flash"), locator}, // beyond the cycle
        };
    });
    Frames(4, kStep); // 0.25 s: both entries of that time in the same frame
    EXPECT_EQ(Spawned("Spark"), 1);
    EXPECT_EQ(Spawned("Flash"), 1);
    EXPECT_EQ(Engine::GameObject::Find("Spark(Clone)")->transform().position(), glm::vec3(4, 0, 2));
    Frames(11, kStep); // 0.9375 s: nothing again
    EXPECT_EQ(Spawned("Spark"), 1);
    Frames(1, kStep); // 1 s: the cycle ends and starts over
    // Time counts from zero again after the 16th frame, so these 4 frames reach 0.25 s of the
    // second cycle.
    Frames(4, kStep);
    EXPECT_EQ(Spawned("Spark"), 2);
    // ResetTimers from outside, mid-cycle, starts the chain again from its first entry.
    Frames(2, kStep);
    // The second cycle stands at 0.375 s here, past both entries. Without the reset, 4 more frames
    // would reach 0.625 s and spawn nothing; with it they reach 0.25 s again and give the third
    // copies.
    caller->ResetTimers();
    Frames(4, kStep);
    EXPECT_EQ(Spawned("Spark"), 3);
    EXPECT_EQ(Spawned("Flash"), 3);
}

TEST_F(EffectsTest, ZeroTimeLimitMakesEveryFrameACycle) {
    Engine::Resources::Register("Effects/Spark", [](Engine::GameObject&) {});
    LoadScene([&] {
        auto& locator = Engine::GameObject::Create("locator").transform();
        auto& caller = Engine::GameObject::Create("chain").AddComponent<instantiateEffectCaller>();
        // timeLimit keeps its default here. The time starts over after each frame, so an entry
        // fires only if a single frame is long enough to reach it.
        caller.chainEffectList = {
            {false, 0.0f, Engine::Resources::Load("Effects/Spark"), locator},
            {false, 0.09f, Engine::Resources::Load("Effects/Spark"), locator}};
    });
    Frames(3, 0.02);
    EXPECT_EQ(Spawned("Spark"), 3); // the first every frame, the second never
    Frames(1, 0.1);                 // a frame long enough to jump to its time
    // Three copies from the short frames plus two from the long one, because 0.1 s reaches both
    // 0.0 and 0.09.
    EXPECT_EQ(Spawned("Spark"), 5);
}

TEST_F(EffectsTest, ChainEntryWithoutTemplateIsSkippedWithAnError) {
    LoadScene([&] {
        auto& caller = Engine::GameObject::Create("chain").AddComponent<instantiateEffectCaller>();
        caller.timeLimit = 1.0f;
        // Due at time 0, so the first frame already meets the entry that has neither a template
        // nor a locator.
        caller.chainEffectList = {{false, 0.0f, nullptr, {}}};
    });
    Frames(1);
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "Effect chain of chain has an entry without effect or locator"));
}

TEST_F(EffectsTest, ColourChangerKeepsTheGradientSet) {
    Engine::ParticleSystem* system = nullptr;
    Engine::Gradient gradient;
    // Colour keys run from red to blue and alpha keys from 1 to 0, so halfway both red and alpha
    // are 0.5, the values checked at the end.
    gradient.SetKeys({{{1, 0, 0, 1}, 0.0f}, {{0, 0, 1, 1}, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    LoadScene([&] {
        system = &Engine::GameObject::Create("fire").AddComponent<Engine::ParticleSystem>();
        auto& changer = Engine::GameObject::Create("colours").AddComponent<particleColorChanger>();
        // The second reference is empty, so the list also holds a system that is not there beside
        // the real one.
        changer.colorChangeList = {
            {"fire", {Engine::Ref<Engine::ParticleSystem>(system), {}}, gradient}};
    });
    Frames(1);
    EXPECT_EQ(system->colorOverLifetime.color, Engine::MinMaxGradient::FromGradient(gradient));
    // Wipes the colour from outside. The next frame must bring the gradient back, which a changer
    // that wrote it once at its start would not do.
    system->colorOverLifetime.color = {};
    Frames(1);
    EXPECT_EQ(system->colorOverLifetime.color.mode, Engine::MinMaxGradient::Mode::Gradient);
    const Engine::Color middle = system->colorOverLifetime.color.gradient.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(middle.r, 0.5f);
    EXPECT_FLOAT_EQ(middle.a, 0.5f);
}

} // namespace
