#pragma once
// The building blocks of the game's synthesised sounds: oscillators, filters, a small room,
// envelopes, finishing steps and the WAV writer.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Synth {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

inline int Samples(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

inline double MidiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// SplitMix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double Bipolar() {
        return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    std::uint64_t m_state;
};

// --- Oscillators -------------------------------------------------------------------------------

// Smooths the jump of a saw or square over one sample, which keeps bright tones from aliasing
// into harsh whistles.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class Oscillator {
public:
    enum class Shape { Sine, Triangle, Saw, Square, Pulse25 };

    explicit Oscillator(Shape shape, double phase = 0.0) : m_shape(shape), m_phase(phase) {}

    double Next(double hz) {
        double dt = std::clamp(hz / kRate, 0.0, 0.5);
        double t = m_phase;
        double value = 0.0;
        switch (m_shape) {
        case Shape::Sine:
            value = std::sin(kTwoPi * t);
            break;
        case Shape::Triangle:
            value = 1.0 - 4.0 * std::abs(t - 0.5);
            break;
        case Shape::Saw:
            value = 2.0 * t - 1.0 - PolyBlep(t, dt);
            break;
        case Shape::Square:
            value =
                (t < 0.5 ? 1.0 : -1.0) + PolyBlep(t, dt) - PolyBlep(std::fmod(t + 0.5, 1.0), dt);
            break;
        case Shape::Pulse25:
            value = (t < 0.25 ? 1.0 : -1.0) + PolyBlep(t, dt) -
                    PolyBlep(std::fmod(t + 0.75, 1.0), dt) - 0.5;
            break;
        }
        m_phase += dt;
        if (m_phase >= 1.0) {
            m_phase -= 1.0;
        }
        return value;
    }

private:
    Shape m_shape;
    double m_phase;
};

// --- Filters -----------------------------------------------------------------------------------

// The usual second-order filter (Robert Bristow-Johnson's cookbook); Set may be called every
// sample for sweeps.
class Biquad {
public:
    enum class Type { LowPass, HighPass, BandPass };

    Biquad(Type type, double hz, double q) : m_type(type) { Set(hz, q); }

    void Set(double hz, double q) {
        hz = std::clamp(hz, 10.0, kRate * 0.45);
        double w = kTwoPi * hz / kRate;
        double cw = std::cos(w);
        double alpha = std::sin(w) / (2.0 * q);
        double b0 = 0.0;
        double b1 = 0.0;
        double b2 = 0.0;
        switch (m_type) {
        case Type::LowPass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            break;
        case Type::HighPass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            break;
        case Type::BandPass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
        }
        double a0 = 1.0 + alpha;
        m_b0 = b0 / a0;
        m_b1 = b1 / a0;
        m_b2 = b2 / a0;
        m_a1 = -2.0 * cw / a0;
        m_a2 = (1.0 - alpha) / a0;
    }

    double Process(double x) {
        double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    Type m_type;
    double m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// A small Schroeder room: four combs into two all-passes. Gives chimes and the lead some air.
class Room {
public:
    explicit Room(double size = 1.0, double damping = 0.35) : m_damping(damping) {
        const std::array<int, 4> combs = {1116, 1188, 1277, 1356};
        const std::array<int, 2> passes = {556, 441};
        // The classic delay lengths are counted at 44.1 kHz.
        const double scale = kRate / 44100.0;
        for (int length : combs) {
            m_combs.emplace_back(static_cast<size_t>(length * size * scale), 0.0);
        }
        for (int length : passes) {
            m_passes.emplace_back(static_cast<size_t>(length * scale), 0.0);
        }
        m_combIndex.assign(m_combs.size(), 0);
        m_combLow.assign(m_combs.size(), 0.0);
        m_passIndex.assign(m_passes.size(), 0);
    }

    double Process(double x, double feedback = 0.78) {
        double out = 0.0;
        for (size_t i = 0; i < m_combs.size(); ++i) {
            std::vector<double>& line = m_combs[i];
            double delayed = line[m_combIndex[i]];
            m_combLow[i] = delayed * (1.0 - m_damping) + m_combLow[i] * m_damping;
            line[m_combIndex[i]] = x + m_combLow[i] * feedback;
            m_combIndex[i] = (m_combIndex[i] + 1) % line.size();
            out += delayed;
        }
        out *= 0.25;
        for (size_t i = 0; i < m_passes.size(); ++i) {
            std::vector<double>& line = m_passes[i];
            double delayed = line[m_passIndex[i]];
            double y = -out + delayed;
            line[m_passIndex[i]] = out + delayed * 0.5;
            m_passIndex[i] = (m_passIndex[i] + 1) % line.size();
            out = y;
        }
        return out;
    }

private:
    double m_damping;
    std::vector<std::vector<double>> m_combs;
    std::vector<std::vector<double>> m_passes;
    std::vector<size_t> m_combIndex;
    std::vector<double> m_combLow;
    std::vector<size_t> m_passIndex;
};

void Filter(Buffer& buffer, Biquad::Type type, double hz, double q = 0.707);
void AddRoom(Buffer& buffer, double wet, double size = 1.0, double feedback = 0.78);

// --- Envelopes and finishing -------------------------------------------------------------------

// Rises as a half cosine over `attack` seconds, then decays exponentially with time constant
// `decay`: the shape of a struck or plucked sound, starting from silence so it never clicks.
double Strike(double t, double attack, double decay);

// Rises over `attack`, holds, and falls over `release` to end at `length`.
double Gate(double t, double length, double attack, double release);

void SoftClip(Buffer& buffer, double drive);

double Peak(const Buffer& buffer);

double Rms(const Buffer& buffer);

void Normalize(Buffer& buffer, double peakDb);

// Removes any offset (the rumble's brown noise drifts) so the sound starts and ends at rest.
void RemoveDc(Buffer& buffer);

// Fades the first and last moments to exact silence: no click when a sound starts or ends.
void FadeEdges(Buffer& buffer, double inSeconds, double outSeconds);

// Cuts the silent end of a decaying sound (below -60 dB of its peak), keeping a short fade.
void TrimTail(Buffer& buffer, double fadeSeconds);

// --- Output ------------------------------------------------------------------------------------

// Interleaves `channels` (one buffer each, all the same length) into a 16-bit PCM WAV.
bool WriteWav(const std::filesystem::path& path, const std::vector<Buffer>& channels);

} // namespace Synth
