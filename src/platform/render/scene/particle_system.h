#pragma once
// A particle effect's settings (explosions, sparks, smoke) and its particles. The renderer steps
// every active system once per frame by the frame time (Simulate) and draws the particles as
// soft round quads facing the camera.
//
// Emission: while playing, `emission.burstCount` particles at the start of each cycle of
// `main.duration` seconds and `emission.rateOverTime` per second through it; a looping system
// starts cycle after cycle, another stops emitting after one and stops playing once its last
// particle died. Particles start at a random point of a disc of `shape.radius` around the object,
// flying at `main.startSpeed` in a random direction within `shape.angle` degrees of the object's
// up axis (+y), and then move in world space: gravity pulls them by `main.gravityModifier`
// times 9.81 m/s^2. Their colour is `main.startColor` times the colour over lifetime at their
// age / lifetime.
//
// Random draws come from the system's own generator, seeded from the engine's shared random
// stream when playing starts (or from `randomSeed`), so a run with the same seed repeats exactly.

#include "platform/core/color.h"
#include "platform/render/scene/drawable.h"
#include "platform/render/scene/gradient.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <random>
#include <vector>

namespace Engine {

// A fixed colour or a gradient, as the colour modules take them.
struct MinMaxGradient {
    enum class Mode { Color, Gradient };
    Mode mode = Mode::Color;
    Color color = Color::White();
    Gradient gradient;

    static MinMaxGradient FromGradient(const Gradient& gradient) {
        MinMaxGradient value;
        value.mode = Mode::Gradient;
        value.gradient = gradient;
        return value;
    }
    Color Evaluate(float time) const {
        return mode == Mode::Color ? color : gradient.Evaluate(time);
    }
    bool operator==(const MinMaxGradient&) const = default;
};

struct Particle {
    glm::vec3 position{0.0f}; // world metres
    glm::vec3 velocity{0.0f}; // metres per second
    float age = 0.0f;         // seconds since emission
    float lifetime = 1.0f;    // seconds it lives
    float size = 1.0f;        // metres across at emission
    Color startColor = Color::White();
};

class ParticleSystem : public Cloneable<ParticleSystem, Drawable> {
public:
    ParticleSystem() = default;
    // A copy takes the settings only: it starts on its own (with its own seed) when it wakes,
    // instead of repeating the original's particles.
    ParticleSystem(const ParticleSystem& other);
    struct MainModule {
        float duration = 5.0f; // seconds of one emission cycle
        bool loop = true;
        float startLifetime = 5.0f; // seconds a particle lives
        float startSpeed = 5.0f;    // metres per second
        float startSize = 1.0f;     // metres
        Color startColor = Color::White();
        float gravityModifier = 0.0f; // share of gravity that pulls particles
        int maxParticles = 1000;
        bool playOnAwake = true;
    };
    struct EmissionModule {
        float rateOverTime = 10.0f; // particles per second
        int burstCount = 0;         // particles emitted at once when a cycle starts
    };
    struct ShapeModule {
        float angle = 25.0f; // degrees of the emission cone
        float radius = 1.0f; // metres
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        MinMaxGradient color;
    };
    // Size times a factor that runs linearly from `start` to `end` over the lifetime: smoke grows.
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1.0f;
        float end = 1.0f;
    };
    enum class Blend {
        Alpha,    // smoke, dust
        Additive, // fire, sparks: overlapping particles glow brighter
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    Blend blend = Blend::Alpha;
    // Seed of the particle randoms; 0 draws one from the engine's random stream at each start.
    std::uint32_t randomSeed = 0;

    // Starts playing; after a stop (or the first time) a fresh cycle with its burst.
    void Play();
    // Stops emitting; living particles fly on until they die.
    void Stop();
    // Removes every particle at once.
    void Clear() { m_particles.clear(); }
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_playing && m_emitting; }
    // Emits `count` particles now, playing or not (within maxParticles).
    void Emit(int count);

    // Advances by `deltaTime` seconds: ages, moves and removes particles, then emits.
    void Simulate(float deltaTime);

    const std::vector<Particle>& particles() const { return m_particles; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    // Seconds into the current cycle.
    float time() const { return m_time; }
    // A particle's colour and size now, modules applied.
    Color ColorOf(const Particle& particle) const;
    float SizeOf(const Particle& particle) const;

    void Awake() override {
        if (main.playOnAwake) {
            Play();
        }
    }

private:
    void EmitOne();
    float Draw01();

    bool m_playing = false;
    bool m_emitting = false;
    bool m_burstDue = false;
    float m_time = 0.0f;
    float m_emitDebt = 0.0f; // fraction of a particle owed by the rate
    std::mt19937 m_random;
    std::vector<Particle> m_particles;
};

} // namespace Engine
