/*
 * Runs a particle effect from start to last particle: Play seeds the generator and resets the
 * cycle, then each Simulate moves the living particles and afterwards emits new ones through Emit
 * and EmitOne. Playing and emitting are separate flags, so a system that has stopped emitting
 * stays in play until its particles are gone. ColorOf and SizeOf derive the current look from age
 * and leave the particle unchanged.
 */
#include "platform/render/scene/particle_system.h"

#include "platform/core/random.h"
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

namespace {
constexpr float kGravity = 9.81f; // metres per second squared, as the physics world uses
constexpr float kTwoPi = 6.28318531f;
} // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Cloneable(other), main(other.main), emission(other.emission), shape(other.shape),
      colorOverLifetime(other.colorOverLifetime), sizeOverLifetime(other.sizeOverLifetime),
      blend(other.blend), randomSeed(other.randomSeed) {}

void ParticleSystem::Play() {
    // Ignored while emitting, so repeated calls do not restart the cycle. After Stop it goes
    // through, and particles still flying are kept.
    if (m_playing && m_emitting) {
        return;
    }
    // The seed is taken once per start, so how many particles a run emits does not shift the
    // shared stream that game code draws from.
    const std::uint32_t seed =
        randomSeed != 0 ? randomSeed : static_cast<std::uint32_t>(Random::Range(1, 0x7fffffff));
    m_random.seed(seed);
    m_playing = true;
    m_emitting = true;
    m_burstDue = true;
    m_time = 0.0f;
    m_emitDebt = 0.0f;
}

void ParticleSystem::Stop() {
    m_emitting = false;
    // With particles left, m_playing stays set and Simulate clears it once the last one dies.
    if (m_particles.empty()) {
        m_playing = false;
    }
}

float ParticleSystem::Draw01() {
    return static_cast<float>(m_random() - std::mt19937::min()) /
           static_cast<float>(std::mt19937::max() - std::mt19937::min());
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) {
        EmitOne();
    }
}

// Past maxParticles the particle is dropped, not queued, and no random number is used. Otherwise
// four draws are made in a fixed order; adding or reordering draws changes what a given seed
// produces.
void ParticleSystem::EmitOne() {
    if (static_cast<int>(m_particles.size()) >= std::max(0, main.maxParticles)) {
        return;
    }
    const Transform& pose = transform();
    const glm::quat rotation = pose.rotation();

    // Uniform over the disc and over the cone's cap of directions.
    const float radius = std::max(0.0f, shape.radius) * std::sqrt(Draw01());
    const float around = kTwoPi * Draw01();
    const glm::vec3 offset{radius * std::cos(around), 0.0f, radius * std::sin(around)};

    const float cosMax = std::cos(std::clamp(shape.angle, 0.0f, 180.0f) * 0.0174532924f);
    // Drawing the cosine evenly, not the angle, keeps directions from crowding around the axis.
    // For 60 degrees cosMax is 0.5, and a draw of 0.5 gives 0.75, about 41 degrees.
    const float cosTheta = 1.0f - Draw01() * (1.0f - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = kTwoPi * Draw01();
    const glm::vec3 direction{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};

    Particle particle;
    particle.position = pose.position() + rotation * offset;
    particle.velocity = rotation * direction * main.startSpeed;
    // The floor keeps age / lifetime in ColorOf and SizeOf from dividing by zero.
    particle.lifetime = std::max(main.startLifetime, 1e-3f);
    particle.size = main.startSize;
    particle.startColor = main.startColor;
    m_particles.push_back(particle);
}

void ParticleSystem::Simulate(float deltaTime) {
    // Written as a negation so that NaN is rejected too.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) {
        return;
    }
    const glm::vec3 gravity{0.0f, -kGravity * main.gravityModifier, 0.0f};
    for (Particle& particle : m_particles) {
        particle.age += deltaTime;
        particle.velocity += gravity * deltaTime;
        particle.position += particle.velocity * deltaTime;
    }
    // Removal comes before emission to free room under maxParticles. Particles emitted below keep
    // age 0 and their start position until the next step.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (m_playing && m_emitting) {
        const float duration = std::max(main.duration, 1e-3f);
        float left = deltaTime;
        const int cap = std::max(0, main.maxParticles);
        const float rate =
            std::isfinite(emission.rateOverTime) ? std::max(0.0f, emission.rateOverTime) : 0.0f;
        // A long frame may span several short cycles: each gets its burst. The cap on rounds
        // keeps a pathological duration from stalling the frame.
        for (int round = 0; round < 1000 && left > 0.0f && m_emitting; ++round) {
            if (m_burstDue) {
                Emit(std::min(emission.burstCount, cap));
                m_burstDue = false;
            }
            const float remaining = duration - m_time;
            // With duration 1, m_time 0.8 and 0.5 left, this round takes 0.2 and ends the cycle; a
            // looping system spends the other 0.3 in the next round.
            const bool cycleEnds = left >= remaining;
            const float step = cycleEnds ? remaining : left;
            m_time = cycleEnds ? duration : m_time + step;
            left -= step;
            // The fraction carries over, so slow rates still emit: 10 per second over 0.25 s owes
            // 2.5, emits 2 and keeps 0.5 for later.
            m_emitDebt += rate * step;
            const float due = std::floor(m_emitDebt);
            m_emitDebt -= due;
            // Capped while still a float, because casting a value beyond the range of int is
            // undefined.
            Emit(static_cast<int>(std::min(due, static_cast<float>(cap))));
            if (cycleEnds) {
                if (main.loop) {
                    m_time = 0.0f;
                    // If the step ends exactly with the cycle, no round follows and the burst
                    // waits for the next Simulate.
                    m_burstDue = true;
                } else {
                    m_emitting = false;
                }
            }
        }
    }
    if (m_playing && !m_emitting && m_particles.empty()) {
        m_playing = false;
    }
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
    Color color = particle.startColor;
    if (colorOverLifetime.enabled) {
        const Color over = colorOverLifetime.color.Evaluate(
            std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f));
        color = {color.r * over.r, color.g * over.g, color.b * over.b, color.a * over.a};
    }
    return color;
}

float ParticleSystem::SizeOf(const Particle& particle) const {
    if (!sizeOverLifetime.enabled) {
        return particle.size;
    }
    const float t = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
    // From start 1 to end 3, a particle of size 2 halfway through its life has factor 2 and
    // measures 4 metres.
    return particle.size *
           (sizeOverLifetime.start + (sizeOverLifetime.end - sizeOverLifetime.start) * t);
}

} // namespace Engine
