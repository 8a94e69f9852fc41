#pragma once
// A particle effect's settings (explosions, sparks, smoke). The renderer simulates and draws it.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/render/scene/gradient.h"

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
    bool operator==(const MinMaxGradient&) const = default;
};

class ParticleSystem : public Cloneable<ParticleSystem> {
public:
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
        int burstCount = 0;         // particles emitted at once when playing starts
    };
    struct ShapeModule {
        float angle = 25.0f; // degrees of the emission cone
        float radius = 1.0f; // metres
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        MinMaxGradient color;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;

    void Play() { m_playing = true; }
    void Stop() { m_playing = false; }
    bool isPlaying() const { return m_playing; }

    void Awake() override {
        if (main.playOnAwake) {
            Play();
        }
    }

private:
    bool m_playing = false;
};

} // namespace Engine
