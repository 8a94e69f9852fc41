// Particle simulation: emission, motion, lifetime, colour over lifetime, and repeatable runs.

#include "platform/render/scene/particle_system.h"
#include "render_fixture.h"

namespace Testing {
namespace {

using Engine::Color;
using Engine::ParticleSystem;

class ParticleTest : public RenderTest {
protected:
    ParticleSystem& AddSystem(const std::function<void(ParticleSystem&)>& configure) {
        ParticleSystem* system = nullptr;
        LoadScene([&] {
            Engine::GameObject& object = Engine::GameObject::Create("Effect");
            object.transform().SetPosition({1, 2, 3});
            system = &object.AddComponent<ParticleSystem>();
            configure(*system);
        });
        return *system;
    }
};

// A burst, a rate, a lifetime and gravity, stepped by the renderer's LateFrame. Frames of 1/32 s
// keep every sum exact: the rate owes a quarter particle per frame, so it emits in frames 4, 8,
// 12, ...; a particle made in frame e is still alive in frame n while n - e <= 17 (0.55 s).
TEST_F(ParticleTest, BurstRateLifetimeAndGravity) {
    constexpr double kFrame = 1.0 / 32.0;
    ParticleSystem& system = AddSystem([](ParticleSystem& s) {
        s.main.duration = 1.0f;
        s.main.loop = false;
        s.main.startLifetime = 0.55f;
        s.main.startSpeed = 4.0f;
        s.main.gravityModifier = 1.0f;
        s.emission.burstCount = 30;
        s.emission.rateOverTime = 8.0f;
        s.shape.angle = 0.0f; // straight up
        s.shape.radius = 0.0f;
    });
    Frames(1, kFrame);
    EXPECT_TRUE(system.isPlaying());
    ASSERT_EQ(system.particleCount(), 30);
    EXPECT_EQ(system.particles().front().position, glm::vec3(1, 2, 3)); // made at the end of it
    Frames(1, kFrame);
    const Engine::Particle& first = system.particles().front();
    const float speed = 4.0f - 9.81f / 32.0f;
    EXPECT_NEAR(first.velocity.y, speed, 1e-5f);
    EXPECT_NEAR(first.position.y, 2.0f + speed / 32.0f, 1e-5f);
    EXPECT_EQ(first.position.x, 1.0f);

    Frames(14, kFrame); // frame 16: the burst and four from the rate
    EXPECT_EQ(system.particleCount(), 34);
    Frames(14, kFrame); // frame 30: the burst died after frame 18; those of 16 to 28 live
    EXPECT_EQ(system.particleCount(), 4);
    Frames(30, kFrame); // emission ended at 1 s (frame 32); its last particle died in frame 50
    EXPECT_EQ(system.particleCount(), 0);
    EXPECT_FALSE(system.isPlaying());
}

TEST_F(ParticleTest, LoopingRepeatsTheBurstEachCycleAndRespectsTheCap) {
    constexpr double kFrame = 1.0 / 32.0;
    ParticleSystem& system = AddSystem([](ParticleSystem& s) {
        s.main.duration = 0.5f; // 16 frames
        s.main.startLifetime = 10.0f;
        s.main.maxParticles = 25;
        s.emission.burstCount = 10;
        s.emission.rateOverTime = 0.0f;
    });
    Frames(16, kFrame);
    EXPECT_EQ(system.particleCount(), 10);
    Frames(1, kFrame); // the second cycle starts with its burst
    EXPECT_EQ(system.particleCount(), 20);
    Frames(16, kFrame); // a third burst would pass the cap
    EXPECT_EQ(system.particleCount(), 25);
    system.Stop();
    EXPECT_FALSE(system.isEmitting());
    EXPECT_TRUE(system.isPlaying());
    Frames(32, kFrame);
    EXPECT_EQ(system.particleCount(), 25); // no more emitted; the living fly on
}

TEST_F(ParticleTest, ColourOverLifetimeFollowsTheGradient) {
    ParticleSystem& system = AddSystem([](ParticleSystem& s) {
        s.main.startLifetime = 1.0f;
        s.main.startColor = {1.0f, 1.0f, 1.0f, 0.5f};
        s.emission.burstCount = 1;
        s.emission.rateOverTime = 0.0f;
        s.colorOverLifetime.enabled = true;
        Engine::Gradient gradient;
        gradient.SetKeys({{{1, 0.5f, 0, 1}, 0.0f}, {{0.2f, 0.2f, 0.2f, 1}, 1.0f}},
                         {{1.0f, 0.0f}, {0.0f, 1.0f}});
        s.colorOverLifetime.color = Engine::MinMaxGradient::FromGradient(gradient);
    });
    Frames(5, 0.0625); // made at the end of the first frame, a quarter through its life now
    ASSERT_EQ(system.particleCount(), 1);
    Color at = system.ColorOf(system.particles().front());
    EXPECT_NEAR(at.r, 0.8f, 1e-4f);
    EXPECT_NEAR(at.g, 0.425f, 1e-4f);
    EXPECT_NEAR(at.b, 0.05f, 1e-4f);
    EXPECT_NEAR(at.a, 0.5f * 0.75f, 1e-4f);
    Frames(8, 0.0625);
    at = system.ColorOf(system.particles().front());
    EXPECT_NEAR(at.r, 0.4f, 1e-4f);
    EXPECT_NEAR(at.a, 0.5f * 0.25f, 1e-4f);
}

// Same seed, same particles; the shared stream gives one draw per start, whatever the count.
TEST_F(ParticleTest, RunsRepeatWithTheSameSeed) {
    auto run = [this](std::uint32_t seed) {
        Engine::Random::InitState(seed);
        ParticleSystem& system = AddSystem([](ParticleSystem& s) {
            s.emission.burstCount = 50;
            s.emission.rateOverTime = 30.0f;
            s.shape.angle = 40.0f;
            s.shape.radius = 2.0f;
            s.main.gravityModifier = 0.3f;
        });
        Frames(29, 0.02); // 0.58 s: the burst and 17 from the rate
        std::vector<glm::vec3> positions;
        for (const Engine::Particle& p : system.particles()) {
            positions.push_back(p.position);
        }
        const float next = Engine::Random::value();
        return std::make_pair(positions, next);
    };
    const auto first = run(77);
    const auto again = run(77);
    const auto other = run(78);
    ASSERT_EQ(first.first.size(), 50u + 17u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first.first, other.first);

    // The emitted directions stay within the cone and the disc.
    Engine::Random::InitState(5);
    ParticleSystem& cone = AddSystem([](ParticleSystem& s) {
        s.emission.burstCount = 200;
        s.emission.rateOverTime = 0.0f;
        s.shape.angle = 30.0f;
        s.shape.radius = 2.0f;
        s.main.startSpeed = 1.0f;
    });
    Frames(1, 1e-4);
    for (const Engine::Particle& p : cone.particles()) {
        EXPECT_GE(p.velocity.y, std::cos(30.0f * 0.0174533f) - 1e-3f);
        EXPECT_LE(glm::length(glm::vec2(p.position.x - 1, p.position.z - 3)), 2.0f + 1e-3f);
    }
}

TEST_F(ParticleTest, ACloneStartsAfreshWithItsOwnSeed) {
    ParticleSystem& system = AddSystem([](ParticleSystem& s) {
        s.emission.burstCount = 20;
        s.shape.angle = 60.0f;
        s.main.startSize = 2.5f;
    });
    Frames(10, 0.02);
    Engine::GameObject& copy = Engine::Instantiate(system.gameObject());
    auto* clone = copy.GetComponent<ParticleSystem>();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->main.startSize, 2.5f);
    EXPECT_TRUE(clone->isPlaying()); // woke and started
    EXPECT_EQ(clone->particleCount(), 0);
    Frames(1, 0.02);
    ASSERT_EQ(clone->particleCount(), 20);
    EXPECT_NE(clone->particles().front().velocity, system.particles().front().velocity);
}

} // namespace
} // namespace Testing
