// Makes every sound and music loop of the game from oscillators, noise and envelopes, so the
// game ships nothing it did not make itself. tools/synth/make_assets.sh builds and runs it and
// encodes what it writes to Ogg Vorbis under assets/; run that script by hand after a change
// and commit its output.
//
//   brimvale_synth <folder>
//
// writes sounds/*.wav (mono) and music/*.wav (stereo), 44100 Hz 16-bit, and prints each file's
// length, peak and loudness. The output is the same on every run: noise comes from fixed seeds.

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

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

int Samples(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

double MidiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double DbToGain(double db) {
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
double PolyBlep(double t, double dt) {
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

void Filter(Buffer& buffer, Biquad::Type type, double hz, double q = 0.707) {
    Biquad filter(type, hz, q);
    for (float& s : buffer) {
        s = static_cast<float>(filter.Process(s));
    }
}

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

void AddRoom(Buffer& buffer, double wet, double size = 1.0, double feedback = 0.78) {
    Room room(size);
    for (float& s : buffer) {
        s = static_cast<float>(s + wet * room.Process(s, feedback));
    }
}

// --- Envelopes and finishing -------------------------------------------------------------------

// Rises as a half cosine over `attack` seconds, then decays exponentially with time constant
// `decay`: the shape of a struck or plucked sound, starting from silence so it never clicks.
double Strike(double t, double attack, double decay) {
    if (t < 0.0) {
        return 0.0;
    }
    if (t < attack) {
        return 0.5 - 0.5 * std::cos(kPi * t / attack);
    }
    return std::exp(-(t - attack) / decay);
}

// Rises over `attack`, holds, and falls over `release` to end at `length`.
double Gate(double t, double length, double attack, double release) {
    if (t < 0.0 || t > length) {
        return 0.0;
    }
    double up = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    double left = length - t;
    double down = left < release ? 0.5 - 0.5 * std::cos(kPi * left / release) : 1.0;
    return up * down;
}

void SoftClip(Buffer& buffer, double drive) {
    double norm = std::tanh(drive);
    for (float& s : buffer) {
        s = static_cast<float>(std::tanh(s * drive) / norm);
    }
}

double Peak(const Buffer& buffer) {
    double peak = 0.0;
    for (float s : buffer) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
    }
    return peak;
}

double Rms(const Buffer& buffer) {
    double sum = 0.0;
    for (float s : buffer) {
        sum += static_cast<double>(s) * s;
    }
    return buffer.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(buffer.size()));
}

void Normalize(Buffer& buffer, double peakDb) {
    double peak = Peak(buffer);
    if (peak <= 0.0) {
        return;
    }
    double gain = DbToGain(peakDb) / peak;
    for (float& s : buffer) {
        s = static_cast<float>(s * gain);
    }
}

// Removes any offset (the rumble's brown noise drifts) so the sound starts and ends at rest.
void RemoveDc(Buffer& buffer) {
    Filter(buffer, Biquad::Type::HighPass, 25.0, 0.6);
}

// Fades the first and last moments to exact silence: no click when a sound starts or ends.
void FadeEdges(Buffer& buffer, double inSeconds, double outSeconds) {
    int in = std::min<int>(Samples(inSeconds), static_cast<int>(buffer.size()));
    int out = std::min<int>(Samples(outSeconds), static_cast<int>(buffer.size()));
    for (int i = 0; i < in; ++i) {
        buffer[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / in));
    }
    for (int i = 0; i < out; ++i) {
        buffer[buffer.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / out));
    }
}

// Cuts the silent end of a decaying sound (below -60 dB of its peak), keeping a short fade.
void TrimTail(Buffer& buffer, double fadeSeconds) {
    double floor = Peak(buffer) * DbToGain(-60.0);
    size_t end = buffer.size();
    while (end > 0 && std::abs(buffer[end - 1]) < floor) {
        --end;
    }
    end = std::min(buffer.size(), end + static_cast<size_t>(Samples(fadeSeconds)));
    buffer.resize(end);
    FadeEdges(buffer, 0.0, fadeSeconds);
}

// --- Output ------------------------------------------------------------------------------------

void WriteLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Interleaves `channels` (one buffer each, all the same length) into a 16-bit PCM WAV.
bool WriteWav(const std::filesystem::path& path, const std::vector<Buffer>& channels) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    const auto count = static_cast<std::uint32_t>(channels.size());
    const size_t frames = channels.front().size();
    auto dataBytes = static_cast<std::uint32_t>(frames * 2 * count);
    out.write("RIFF", 4);
    WriteLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2); // PCM
    WriteLe(out, count, 2);
    WriteLe(out, kRate, 4);
    WriteLe(out, kRate * 2 * count, 4);
    WriteLe(out, 2 * count, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, dataBytes, 4);
    // Triangular dither: quiet fades decay into soft noise instead of a gritty staircase.
    Random dither(7);
    for (size_t i = 0; i < frames; ++i) {
        for (const Buffer& channel : channels) {
            double s = channel[i] * 32767.0;
            // Exact silence stays exact, so the ends of every file are true zeros.
            if (channel[i] != 0.0f) {
                s += (dither.Unit() - dither.Unit());
            }
            auto value = static_cast<std::int16_t>(std::clamp(std::lround(s), -32767L, 32767L));
            WriteLe(out, static_cast<std::uint16_t>(value), 2);
        }
    }
    return static_cast<bool>(out);
}

// --- Effects -----------------------------------------------------------------------------------

// A short soft tick: a damped high blip over a breath of filtered noise, under 60 ms.
Buffer ButtonClick() {
    Buffer buffer(Samples(0.06));
    Oscillator high(Oscillator::Shape::Sine);
    Oscillator body(Oscillator::Shape::Sine);
    Random noise(11);
    Biquad air(Biquad::Type::BandPass, 3200.0, 1.2);
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double s = 0.6 * high.Next(2100.0 - 600.0 * t / 0.06) * Strike(t, 0.0008, 0.007);
        s += 0.45 * body.Next(1050.0) * Strike(t, 0.0015, 0.012);
        s += 0.5 * air.Process(noise.Bipolar()) * Strike(t, 0.0005, 0.003);
        buffer[i] = static_cast<float>(s);
    }
    Filter(buffer, Biquad::Type::LowPass, 6500.0);
    Normalize(buffer, -6.0);
    FadeEdges(buffer, 0.0005, 0.01);
    return buffer;
}

// The car blast: a bright crack, a noise body whose brightness falls away, and a low rumble
// with a sinking thump that outlasts it, then scattered debris.
Buffer CarBlast() {
    const double length = 2.4;
    Buffer buffer(Samples(length));
    Random noise(1234);
    Biquad body(Biquad::Type::LowPass, 4000.0, 0.9);
    Biquad rumbleFilter(Biquad::Type::LowPass, 140.0, 0.8);
    Biquad debrisFilter(Biquad::Type::BandPass, 2500.0, 2.0);
    Oscillator thump(Oscillator::Shape::Sine);
    double brown = 0.0;
    double debris = 0.0;
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double white = noise.Bipolar();
        double crack = white * Strike(t, 0.001, 0.035);
        body.Set(150.0 + 4200.0 * std::exp(-t / 0.35), 0.9);
        double roar = body.Process(white) * Strike(t, 0.004, 0.45);
        brown = 0.985 * brown + 0.1 * noise.Bipolar();
        double rumble = rumbleFilter.Process(brown) * Strike(t, 0.02, 0.8);
        double thumpHz = 35.0 + 60.0 * std::exp(-t / 0.12);
        double low = thump.Next(thumpHz) * Strike(t, 0.003, 0.25);
        // Debris: sparse ticks, thinning out over the first second and a half.
        if (noise.Unit() < 0.004 * std::exp(-t / 0.5)) {
            debris = 0.6 + 0.4 * noise.Unit();
        }
        debris *= 0.992;
        double ticks = debrisFilter.Process(debris * noise.Bipolar());
        buffer[i] =
            static_cast<float>(0.55 * crack + 1.1 * roar + 2.6 * rumble + 0.9 * low + 0.5 * ticks);
    }
    RemoveDc(buffer);
    Normalize(buffer, 0.0);
    SoftClip(buffer, 1.8);
    // -2 dB, not more: the encoder's error on the crack would clip a hotter peak.
    Normalize(buffer, -2.0);
    FadeEdges(buffer, 0.0005, 0.35);
    return buffer;
}

// Folds the last `seconds` of `buffer` over its start and drops them, so the end runs straight
// on into the start: a loop without a seam, whatever the phases of its oscillators.
void CrossfadeLoop(Buffer& buffer, double seconds) {
    const size_t fold = static_cast<size_t>(Samples(seconds));
    const size_t length = buffer.size() - fold;
    for (size_t i = 0; i < fold; ++i) {
        double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fold));
        buffer[i] = static_cast<float>(buffer[i] * w + buffer[length + i] * (1.0 - w));
    }
    buffer.resize(length);
}

// A police siren tone: a square through a horn-like band, with a little vibrato and bite. As a
// loop (for a police car's siren through the chase) it has no fade in or out and `length` is a
// whole number of the pitch's periods.
Buffer SirenFromPitch(double length, const std::function<double(double)>& pitch,
                      bool loop = false) {
    const double fold = 0.08;
    Buffer buffer(Samples(loop ? length + fold : length));
    Oscillator square(Oscillator::Shape::Square);
    Oscillator saw(Oscillator::Shape::Saw, 0.3);
    Oscillator wobble(Oscillator::Shape::Sine);
    Biquad hornLow(Biquad::Type::HighPass, 450.0, 0.7);
    // Two low passes in a row: a horn speaker rolls the buzz off steeply above a few kHz.
    Biquad hornHigh(Biquad::Type::LowPass, 3500.0, 0.8);
    Biquad hornHigher(Biquad::Type::LowPass, 3500.0, 0.6);
    Biquad formant(Biquad::Type::BandPass, 1800.0, 1.5);
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double hz = pitch(t) * (1.0 + 0.004 * wobble.Next(6.0));
        double s = 0.7 * square.Next(hz) + 0.3 * saw.Next(hz * 1.002);
        s = hornHigher.Process(hornHigh.Process(hornLow.Process(s)));
        s += 0.6 * formant.Process(s);
        buffer[i] = static_cast<float>(loop ? s : s * Gate(t, length, 0.06, 0.45));
    }
    if (loop) {
        CrossfadeLoop(buffer, fold);
    }
    SoftClip(buffer, 1.2);
    // A square is loud for its peak: -9 dB keeps it level with the blast and the chimes.
    Normalize(buffer, -9.0);
    if (!loop) {
        FadeEdges(buffer, 0.001, 0.01);
    }
    return buffer;
}

// Glides between two pitches over `glide` seconds at each change, so steps never click.
double Steps(double t, double period, double high, double low, double glide) {
    double phase = std::fmod(t, period) / period;
    double half = glide / period;
    auto ease = [](double x) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0)); };
    if (phase < 0.5) {
        return low + (high - low) * ease((phase + half / 2) / half);
    }
    return high + (low - high) * ease((phase - 0.5 + half / 2) / half);
}

double TwoTonePitch(double t) {
    return Steps(t, 1.1, 940.0, 705.0, 0.03);
}

double WailPitch(double t) {
    double phase = std::fmod(t + 0.2, 1.8) / 1.8;
    // Quick to climb, slower to fall, as a motor siren spins up and down.
    double shape =
        phase < 0.4 ? std::sin(kPi * 0.5 * phase / 0.4) : std::cos(kPi * 0.5 * (phase - 0.4) / 0.6);
    return 650.0 + 800.0 * shape * shape;
}

double YelpPitch(double t) {
    double phase = std::fmod(t, 0.32) / 0.32;
    double shape = 0.5 - 0.5 * std::cos(kTwoPi * phase);
    return 700.0 + 750.0 * shape;
}

// European two-tone: high and low a fourth apart, 0.55 s each.
Buffer SirenTwoTone() {
    return SirenFromPitch(3.4, TwoTonePitch);
}
Buffer SirenTwoToneLoop() {
    return SirenFromPitch(3.3, TwoTonePitch, true);
}

// American wail: a slow rise and fall between 650 and 1450 Hz.
Buffer SirenWail() {
    return SirenFromPitch(3.6, WailPitch);
}
Buffer SirenWailLoop() {
    return SirenFromPitch(3.6, WailPitch, true);
}

// Yelp: the fast sweep a patrol car switches to when it closes in.
Buffer SirenYelp() {
    return SirenFromPitch(3.2, YelpPitch);
}
Buffer SirenYelpLoop() {
    return SirenFromPitch(3.2, YelpPitch, true);
}

// The loop closing: two detuned saws gliding up an octave and a half through an opening
// filter, with a shimmer an octave above, so a cut sounds like a win on the way (0.75 s).
Buffer LoopClosed() {
    const double length = 0.75;
    Buffer buffer(Samples(length));
    Oscillator a(Oscillator::Shape::Saw);
    Oscillator b(Oscillator::Shape::Saw, 0.4);
    Oscillator shimmer(Oscillator::Shape::Sine);
    Biquad tone(Biquad::Type::LowPass, 800.0, 1.4);
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double rise = t / length;
        double x = 1.0 - (1.0 - rise) * (1.0 - rise); // quick at first, easing into the top
        double hz = 330.0 * std::pow(2.0, 2.2 * x);
        tone.Set(600.0 + 5000.0 * x, 1.6);
        double s = tone.Process(0.5 * a.Next(hz) + 0.5 * b.Next(hz * 1.01));
        s += 0.25 * x * shimmer.Next(hz * 2.0);
        buffer[i] = static_cast<float>(s * Gate(t, length, 0.02, 0.25));
    }
    AddRoom(buffer, 0.2, 0.8);
    Normalize(buffer, -3.0);
    FadeEdges(buffer, 0.0005, 0.02);
    return buffer;
}

// The ground dropping away: a deep thump that sinks, a brown-noise rumble and the crumble of
// falling pieces (1.6 s). Clipped a little so phone speakers, which lose the lowest notes, still
// carry its overtones.
Buffer GroundDrop() {
    const double length = 1.6;
    Buffer buffer(Samples(length));
    Random noise(4242);
    Biquad rumbleLow(Biquad::Type::LowPass, 160.0, 0.7);
    Biquad rumbleLower(Biquad::Type::LowPass, 160.0, 0.7);
    Biquad crumbleBand(Biquad::Type::BandPass, 700.0, 1.5);
    Oscillator thump(Oscillator::Shape::Sine);
    double brown = 0.0;
    double grain = 0.0;
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        brown = 0.995 * brown + 0.05 * noise.Bipolar();
        double rumble = rumbleLower.Process(rumbleLow.Process(brown)) * Strike(t, 0.03, 0.6);
        double low = thump.Next(30.0 + 45.0 * std::exp(-t / 0.3)) * Strike(t, 0.005, 0.45);
        if (noise.Unit() < 0.002 * std::exp(-t / 0.6)) {
            grain = 0.5 + 0.5 * noise.Unit();
        }
        grain *= 0.9985;
        double crumble = crumbleBand.Process(grain * noise.Bipolar());
        buffer[i] = static_cast<float>(3.0 * rumble + 1.0 * low + 0.35 * crumble);
    }
    RemoveDc(buffer);
    Normalize(buffer, 0.0);
    SoftClip(buffer, 2.0);
    Normalize(buffer, -3.0);
    FadeEdges(buffer, 0.002, 0.35);
    return buffer;
}

// A car pulled into a pit: a whoosh of noise whose band falls from 3 kHz to 250 Hz around a
// falling whistle, something dropping away from the listener (1.1 s).
Buffer CarSwallowed() {
    const double length = 1.1;
    Buffer buffer(Samples(length));
    Random noise(777);
    Biquad band(Biquad::Type::BandPass, 3000.0, 2.5);
    Oscillator whistle(Oscillator::Shape::Triangle);
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double x = t / length;
        band.Set(3000.0 * std::pow(250.0 / 3000.0, x), 2.5);
        double s = band.Process(noise.Bipolar()) + 0.12 * whistle.Next(1100.0 * std::pow(0.2, x));
        buffer[i] = static_cast<float>(s * Gate(t, length, 0.12, 0.6));
    }
    Normalize(buffer, -4.0);
    FadeEdges(buffer, 0.0005, 0.02);
    return buffer;
}

// The player's engine at its resting pitch, a seamless 1 s loop the game plays faster as the
// car speeds up: a 60 Hz buzz of eight harmonics with a 30 Hz firing pulse and a slow throb.
// Every part turns a whole number of cycles in the loop, so it wraps without a seam.
Buffer EngineLoop() {
    Buffer buffer(Samples(1.0));
    for (size_t i = 0; i < buffer.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double s = 0.0;
        for (int k = 1; k <= 8; ++k) {
            s += std::sin(kTwoPi * 60.0 * k * t) / std::pow(static_cast<double>(k), 1.3);
        }
        double firing = 0.75 + 0.25 * std::sin(kTwoPi * 30.0 * t);
        double throb = 0.9 + 0.1 * std::sin(kTwoPi * 3.0 * t);
        buffer[i] = static_cast<float>(s * firing * throb);
    }
    Normalize(buffer, -3.0);
    return buffer;
}

// A bell-like note: a few partials, the higher ones slightly stretched and quicker to fade.
void AddBell(Buffer& buffer, double start, double hz, double gain, double decay) {
    const std::array<double, 4> ratios = {1.0, 2.0, 3.01, 4.2};
    const std::array<double, 4> levels = {1.0, 0.35, 0.14, 0.07};
    int first = Samples(start);
    const double ring = decay * 6.0;
    int count = std::min<int>(Samples(ring), static_cast<int>(buffer.size()) - first);
    for (size_t p = 0; p < ratios.size(); ++p) {
        Oscillator partial(Oscillator::Shape::Sine);
        double partialDecay = decay / (1.0 + 0.8 * static_cast<double>(p));
        for (int i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            // The last stretch fades to zero, so the cut at six time constants is silent.
            buffer[first + i] +=
                static_cast<float>(gain * levels[p] * partial.Next(hz * ratios[p]) *
                                   Strike(t, 0.003, partialDecay) * Gate(t, ring, 0.0, ring * 0.3));
        }
    }
}

// Result panel: a bright rising arpeggio, C major up to the octave, resting on a chord.
Buffer ResultPanel() {
    Buffer buffer(Samples(2.2));
    const std::array<double, 5> notes = {72, 76, 79, 84, 88};
    for (size_t i = 0; i < notes.size(); ++i) {
        double start = 0.085 * static_cast<double>(i);
        double last = i + 1 == notes.size() ? 1.0 : 0.0;
        AddBell(buffer, start, MidiToHz(notes[i]), 0.5 + 0.2 * last, 0.35 + 0.3 * last);
    }
    AddRoom(buffer, 0.35);
    Normalize(buffer, -3.0);
    TrimTail(buffer, 0.15);
    FadeEdges(buffer, 0.0005, 0.15);
    return buffer;
}

// Reward: the two-note coin (a fourth up) and a sparkle climbing above it.
Buffer CollectArrow() {
    Buffer buffer(Samples(1.2));
    auto addTone = [&](double start, double length, double hz, double gain) {
        Oscillator pulse(Oscillator::Shape::Pulse25);
        Oscillator sine(Oscillator::Shape::Sine);
        Biquad soften(Biquad::Type::LowPass, 5000.0, 0.7);
        int first = Samples(start);
        int count = std::min<int>(Samples(length), static_cast<int>(buffer.size()) - first);
        for (int i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            double s = 0.45 * soften.Process(pulse.Next(hz)) + 0.6 * sine.Next(hz);
            buffer[first + i] += static_cast<float>(gain * s * Strike(t, 0.002, length / 3.0) *
                                                    Gate(t, length, 0.0, 0.02));
        }
    };
    addTone(0.0, 0.08, MidiToHz(83), 0.6);   // B5
    addTone(0.075, 0.55, MidiToHz(88), 0.7); // E6
    const std::array<double, 4> sparkle = {95, 100, 103, 107};
    for (size_t i = 0; i < sparkle.size(); ++i) {
        AddBell(buffer, 0.12 + 0.045 * static_cast<double>(i), MidiToHz(sparkle[i]), 0.12, 0.12);
    }
    AddRoom(buffer, 0.25, 0.8);
    Normalize(buffer, -3.0);
    TrimTail(buffer, 0.1);
    FadeEdges(buffer, 0.0005, 0.1);
    return buffer;
}

// --- Music -------------------------------------------------------------------------------------

// Both cues are arrangements of bars: each bar names its chord and which parts play in it, and
// a lead line runs over the whole. Notes wrap around the end and every echo and room runs over
// two copies of the song, so the loop has no seam.

struct Note {
    double beat;
    double beats;
    int midi;
};

struct Bar {
    std::array<int, 3> chord; // voiced close around middle C so chords move by step
    int root;                 // the bass note
    int kick = 1;             // 0 none, 1 on every beat, 2 on beats one and three
    bool clap = true;         // on two and four
    int hats = 1;             // 0 none, 1 off-beats, 2 sixteenths
    int bass = 1;             // 0 none, 1 pulsing eighths, 2 one long note
    bool plucks = true;       // off-beat chord stabs
    bool pad = true;          // the chord held through the bar
    bool arp = false;         // chord tones an octave up, as a running counter line
    bool fill = false;        // a clap roll over the last two beats, into the next section
    bool swell = false;       // rising noise into the next bar
};

struct Style {
    double bpm;
    double arpStep;   // beats between arpeggio notes
    bool bellLead;    // a soft bell instead of the bright pulse lead
    double leadLevel; // the lead over the band
};

struct Stereo {
    Buffer left;
    Buffer right;
};

// Adds `voice(t, hz)` for a note into one pass of the song; a note that runs past the end
// wraps around to the start, as it will when the loop repeats.
void AddNote(Buffer& song, double startSeconds, double seconds, double hz,
             const std::function<double(double, double)>& voice) {
    int first = Samples(startSeconds);
    int count = Samples(seconds);
    for (int i = 0; i < count; ++i) {
        song[static_cast<size_t>(first + i) % song.size()] +=
            static_cast<float>(voice(static_cast<double>(i) / kRate, hz));
    }
}

// Two copies of one pass end to end: echoes and rooms run over it so the second copy starts
// with the first one's tails, exactly as the loop will when it repeats.
Buffer Twice(const Buffer& pass) {
    Buffer twice(pass);
    twice.insert(twice.end(), pass.begin(), pass.end());
    return twice;
}

// Adds `mono` into both sides, `pan` from -1 (left) to 1 (right) at constant power.
void AddPanned(Stereo& mix, const Buffer& mono, double pan, double gain) {
    double angle = (pan + 1.0) * kPi / 4.0;
    auto left = static_cast<float>(gain * std::cos(angle) * std::sqrt(2.0));
    auto right = static_cast<float>(gain * std::sin(angle) * std::sqrt(2.0));
    for (size_t i = 0; i < mono.size(); ++i) {
        mix.left[i] += left * mono[i];
        mix.right[i] += right * mono[i];
    }
}

void AddDrums(Buffer& drums, Buffer& hats, const Bar& bar, int index, double beatSeconds) {
    for (int beat = 0; beat < 4; ++beat) {
        double at = (index * 4 + beat) * beatSeconds;
        auto seed = static_cast<std::uint64_t>(index * 4 + beat);
        if (bar.kick == 1 || (bar.kick == 2 && beat % 2 == 0)) {
            // A sine that drops from 130 to 48 Hz, with a short knock on top that phone
            // speakers, which lose the low end, still carry.
            Biquad knockBand(Biquad::Type::BandPass, 2500.0, 1.0);
            Random knockNoise(seed + 100);
            double level = bar.kick == 2 ? 0.6 : 1.0;
            AddNote(drums, at, 0.35, 0.0, [&](double t, double) {
                double phase = kTwoPi * (48.0 * t + 82.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
                double knock = knockBand.Process(knockNoise.Bipolar()) * Strike(t, 0.0005, 0.004);
                return level * (0.9 * std::sin(phase) * Strike(t, 0.001, 0.14) + 0.35 * knock) *
                       Gate(t, 0.35, 0.0, 0.05);
            });
        }
        auto clap = [&](double start, double level, std::uint64_t clapSeed) {
            Biquad band(Biquad::Type::BandPass, 1700.0, 0.9);
            Random clapNoise(clapSeed);
            AddNote(drums, start, 0.25, 190.0, [&](double t, double hz) {
                // Three quick bursts make the clap's smear.
                double bursts = Strike(t, 0.001, 0.01) + Strike(t - 0.012, 0.001, 0.01) +
                                Strike(t - 0.024, 0.001, 0.09);
                double n = band.Process(clapNoise.Bipolar()) * bursts;
                double tone = std::sin(kTwoPi * hz * t) * Strike(t, 0.001, 0.04);
                return level * (0.55 * n + 0.25 * tone) * Gate(t, 0.25, 0.0, 0.04);
            });
        };
        if (bar.fill && beat >= 2) {
            for (int step = 0; step < 4; ++step) {
                clap(at + step * beatSeconds / 4, 0.35 + 0.12 * ((beat - 2) * 4 + step) / 8.0,
                     seed * 8 + static_cast<std::uint64_t>(step) + 3000);
            }
        } else if (bar.clap && (beat == 1 || beat == 3)) {
            clap(at, 1.0, seed + 500);
        }
        // Hats: a quieter tick on the beat, open before every second bar's downbeat.
        int steps = bar.hats == 2 ? 4 : 2;
        for (int step = 0; bar.hats > 0 && step < steps; ++step) {
            bool offBeat = step * 2 == steps;
            bool open = offBeat && beat == 3 && index % 2 == 1;
            double level = offBeat ? 0.16 : (bar.hats == 2 ? 0.08 : 0.07);
            double decay = open ? 0.12 : 0.022;
            Biquad high(Biquad::Type::HighPass, 7000.0, 0.7);
            Random hatNoise(seed * 4 + static_cast<std::uint64_t>(step) + 900);
            AddNote(hats, at + step * beatSeconds / steps, decay * 5.0, 0.0, [&](double t, double) {
                return level * high.Process(hatNoise.Bipolar()) * Strike(t, 0.0005, decay) *
                       Gate(t, decay * 5.0, 0.0, 0.01);
            });
        }
    }
    if (bar.swell) {
        Biquad rise(Biquad::Type::BandPass, 400.0, 1.2);
        Random swellNoise(static_cast<std::uint64_t>(index) + 7000);
        const double length = 4 * beatSeconds;
        AddNote(hats, index * length, length, 0.0, [&](double t, double) {
            double x = t / length;
            rise.Set(400.0 * std::pow(20.0, x), 1.2);
            return 0.25 * x * x * rise.Process(swellNoise.Bipolar());
        });
    }
}

void AddBass(Buffer& bass, const Bar& bar, int index, double beatSeconds) {
    if (bar.bass == 2) {
        Oscillator sub(Oscillator::Shape::Sine);
        Oscillator body(Oscillator::Shape::Triangle);
        const double length = 4 * beatSeconds;
        AddNote(bass, index * length, length, MidiToHz(bar.root), [&](double t, double f) {
            return 0.5 * (0.8 * sub.Next(f) + 0.25 * body.Next(f * 2.0)) *
                   Gate(t, length, 0.03, 0.2);
        });
        return;
    }
    // Eighths on the root, jumping up the octave on the last off-beats of the bar.
    const std::array<int, 8> octave = {0, 0, 12, 0, 0, 12, 0, 12};
    for (int step = 0; bar.bass == 1 && step < 8; ++step) {
        double at = (index * 4 + step * 0.5) * beatSeconds;
        double hz = MidiToHz(bar.root + octave[step]);
        Oscillator saw(Oscillator::Shape::Saw);
        Oscillator sub(Oscillator::Shape::Sine);
        Biquad tone(Biquad::Type::LowPass, 900.0, 1.1);
        const double length = beatSeconds * 0.45;
        AddNote(bass, at, length, hz, [&](double t, double f) {
            tone.Set(220.0 + 1400.0 * std::exp(-t / 0.05), 1.1);
            double s = 0.5 * tone.Process(saw.Next(f)) + 0.6 * sub.Next(f);
            return 0.5 * s * Gate(t, length, 0.004, 0.03) * (0.75 + 0.25 * Strike(t, 0.0, 0.08));
        });
    }
}

// A soft bell-piano tone: sine partials whose upper ones fade first.
double BellTone(double t, double hz, double decay) {
    return (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2.0 * hz * t) * std::exp(-t / 0.2) +
            0.1 * std::sin(kTwoPi * 3.01 * hz * t) * std::exp(-t / 0.08)) *
           Strike(t, 0.004, decay);
}

void AddChords(Buffer& plucks, Buffer& padLeft, Buffer& padRight, Buffer& arp, const Bar& bar,
               int index, const Style& style) {
    const double beatSeconds = 60.0 / style.bpm;
    for (int note : bar.chord) {
        double hz = MidiToHz(note);
        for (int beat = 0; bar.plucks && beat < 4; ++beat) {
            double at = (index * 4 + beat + 0.5) * beatSeconds;
            Oscillator square(Oscillator::Shape::Square);
            Biquad soft(Biquad::Type::LowPass, 2200.0, 0.8);
            AddNote(plucks, at, 0.22, hz, [&](double t, double f) {
                return 0.12 * soft.Process(square.Next(f)) * Strike(t, 0.003, 0.07) *
                       Gate(t, 0.22, 0.0, 0.03);
            });
        }
        if (bar.pad) {
            const double length = 4 * beatSeconds;
            for (int side = 0; side < 2; ++side) {
                Oscillator saw(Oscillator::Shape::Saw, side == 0 ? 0.1 : 0.6);
                Biquad warm(Biquad::Type::LowPass, 1200.0, 0.7);
                double detune = side == 0 ? 0.997 : 1.003;
                AddNote(side == 0 ? padLeft : padRight, index * length, length, hz,
                        [&](double t, double f) {
                            return 0.035 * warm.Process(saw.Next(f * detune)) *
                                   Gate(t, length, 0.25, 0.3);
                        });
            }
        }
    }
    if (bar.arp) {
        // Up the chord and back, an octave above the pad.
        const std::array<int, 4> order = {0, 1, 2, 1};
        int steps = static_cast<int>(std::lround(4.0 / style.arpStep));
        for (int step = 0; step < steps; ++step) {
            int note = bar.chord[static_cast<size_t>(order[static_cast<size_t>(step) % 4])] + 12;
            double at = (index * 4 + step * style.arpStep) * beatSeconds;
            const double length = style.arpStep * beatSeconds * 1.8;
            AddNote(arp, at, length, MidiToHz(note), [&](double t, double f) {
                return 0.09 * BellTone(t, f, 0.12) * Gate(t, length, 0.0, 0.03);
            });
        }
    }
}

void AddLead(Buffer& lead, const std::vector<Note>& notes, const Style& style) {
    const double beatSeconds = 60.0 / style.bpm;
    for (const Note& note : notes) {
        Oscillator pulse(Oscillator::Shape::Pulse25);
        Oscillator tri(Oscillator::Shape::Triangle);
        Oscillator vibrato(Oscillator::Shape::Sine);
        Biquad soft(Biquad::Type::LowPass, 3000.0, 0.7);
        const double length = note.beats * beatSeconds * 0.9;
        AddNote(
            lead, note.beat * beatSeconds, length, MidiToHz(note.midi), [&](double t, double f) {
                if (style.bellLead) {
                    return 0.3 * BellTone(t, f, 0.5) * Gate(t, length, 0.0, 0.08);
                }
                // Vibrato only on held notes, fading in after the attack.
                double depth = 0.006 * std::clamp((t - 0.25) / 0.2, 0.0, 1.0);
                double hz = f * (1.0 + depth * vibrato.Next(5.5));
                double s = 0.35 * soft.Process(pulse.Next(hz)) + 0.7 * tri.Next(hz);
                return 0.22 * s * Gate(t, length, 0.008, 0.06) * (0.7 + 0.3 * Strike(t, 0.0, 0.15));
            });
    }
}

Stereo RenderSong(const std::vector<Bar>& bars, const std::vector<Note>& notes,
                  const Style& style) {
    const double beatSeconds = 60.0 / style.bpm;
    const size_t length =
        static_cast<size_t>(Samples(static_cast<double>(bars.size()) * 4 * beatSeconds));
    Buffer drums(length), hats(length), bass(length), plucks(length), padLeft(length),
        padRight(length), arp(length), lead(length);
    for (size_t i = 0; i < bars.size(); ++i) {
        const int index = static_cast<int>(i);
        AddDrums(drums, hats, bars[i], index, beatSeconds);
        AddBass(bass, bars[i], index, beatSeconds);
        AddChords(plucks, padLeft, padRight, arp, bars[i], index, style);
    }
    AddLead(lead, notes, style);

    // The lead's dotted-eighth echo bounces between the sides, as pop leads do.
    Buffer wetLead = Twice(lead);
    Buffer echoLeft(wetLead.size()), echoRight(wetLead.size());
    const int delay = Samples(beatSeconds * 0.75);
    for (size_t i = static_cast<size_t>(delay); i < wetLead.size(); ++i) {
        echoLeft[i] = 0.3f * (wetLead[i - delay] + echoRight[i - delay]);
        echoRight[i] = 0.6f * echoLeft[i - delay];
    }
    Stereo mix{Buffer(wetLead.size()), Buffer(wetLead.size())};
    AddPanned(mix, Twice(drums), 0.0, 0.9);
    AddPanned(mix, Twice(hats), 0.3, 0.9);
    AddPanned(mix, Twice(bass), 0.0, 0.8);
    AddPanned(mix, Twice(plucks), -0.35, 1.0);
    AddPanned(mix, Twice(padLeft), -0.8, 1.0);
    AddPanned(mix, Twice(padRight), 0.8, 1.0);
    AddPanned(mix, Twice(arp), 0.45, 1.0);
    AddPanned(mix, wetLead, 0.0, style.leadLevel);
    AddPanned(mix, echoLeft, -0.7, style.leadLevel);
    AddPanned(mix, echoRight, 0.7, style.leadLevel);
    // A room of slightly different size on each side gives the mix its width.
    AddRoom(mix.left, 0.18, 1.0);
    AddRoom(mix.right, 0.18, 1.07);
    RemoveDc(mix.left);
    RemoveDc(mix.right);
    // Keep the second copy: every tail of the first already rings into it.
    Stereo loop{Buffer(mix.left.begin() + static_cast<long>(length), mix.left.end()),
                Buffer(mix.right.begin() + static_cast<long>(length), mix.right.end())};
    return loop;
}

// Brings both sides to `peakDb` together, through a gentle clip that evens out the peaks.
void FinishStereo(Stereo& song, double peakDb) {
    double peak = std::max(Peak(song.left), Peak(song.right));
    for (Buffer* side : {&song.left, &song.right}) {
        for (float& s : *side) {
            s = static_cast<float>(s / peak);
        }
        SoftClip(*side, 1.4);
    }
    peak = std::max(Peak(song.left), Peak(song.right));
    double gain = DbToGain(peakDb) / peak;
    for (Buffer* side : {&song.left, &song.right}) {
        for (float& s : *side) {
            s = static_cast<float>(s * gain);
        }
    }
}

std::vector<Note> Shifted(const std::vector<Note>& notes, double beats) {
    std::vector<Note> out = notes;
    for (Note& note : out) {
        note.beat += beats;
    }
    return out;
}

void Append(std::vector<Note>& to, const std::vector<Note>& notes, double atBeat) {
    for (const Note& note : Shifted(notes, atBeat)) {
        to.push_back(note);
    }
}

// The chase: 32 bars of bright pop at 120 beats per minute (64 s before it repeats).
//   intro   4 bars: pad, plucks and hats; kick and bass come in; a swell
//   A       8 bars: C G Am F C G F G, the full band under the hook
//   B       8 bars: Am F C G Am F Dm G, sixteenth hats, a longer-breathed tune
//   A'      8 bars: A's chords, the hook answered higher, a bell arpeggio over it
//   B'      4 bars: a breakdown on Am F G G without the kick, a clap roll back to the intro
Stereo ChaseMusic() {
    const Bar C{{60, 64, 67}, 36}, G{{59, 62, 67}, 43}, Am{{60, 64, 69}, 45}, F{{60, 65, 69}, 41},
        Dm{{62, 65, 69}, 38};
    std::vector<Bar> bars;
    auto add = [&](std::initializer_list<Bar> section, auto&& change) {
        for (Bar bar : section) {
            change(bar, static_cast<int>(bars.size()));
            bars.push_back(bar);
        }
    };
    add({C, Am, F, G}, [](Bar& bar, int i) {
        bar.kick = i >= 2 ? 1 : 0;
        bar.clap = false;
        bar.bass = i >= 2 ? 1 : 0;
        bar.swell = i == 3;
    });
    add({C, G, Am, F, C, G, F, G}, [](Bar&, int) {});
    add({Am, F, C, G, Am, F, Dm, G}, [](Bar& bar, int i) {
        bar.hats = 2;
        bar.fill = i == 19;
    });
    add({C, G, Am, F, C, G, F, G}, [](Bar& bar, int) { bar.arp = true; });
    add({Am, F, G, G}, [](Bar& bar, int i) {
        bar.kick = i >= 30 ? 2 : 0;
        bar.clap = false;
        bar.bass = 2;
        bar.plucks = i >= 30;
        bar.arp = true;
        bar.fill = i == 31;
    });

    // The hook: two four-bar phrases, the second answering the first.
    const std::vector<Note> hook = {
        {0, 0.5, 76},    {0.5, 0.5, 79},  {1, 0.5, 81},    {1.5, 0.5, 79},  {2, 1, 76},
        {3, 0.5, 72},    {3.5, 0.5, 74},  {4, 1.5, 74},    {5.5, 0.5, 71},  {6, 0.5, 74},
        {6.5, 1.5, 79},  {8, 0.5, 81},    {8.5, 0.5, 79},  {9, 0.5, 76},    {9.5, 0.5, 79},
        {10, 1, 81},     {11, 0.5, 84},   {11.5, 0.5, 81}, {12, 1, 79},     {13, 0.5, 77},
        {13.5, 0.5, 76}, {14, 1.5, 72},   {16, 0.5, 76},   {16.5, 0.5, 79}, {17, 0.5, 81},
        {17.5, 0.5, 79}, {18, 1, 76},     {19, 0.5, 72},   {19.5, 0.5, 74}, {20, 1.5, 74},
        {21.5, 0.5, 71}, {22, 0.5, 74},   {22.5, 1.5, 79}, {24, 0.5, 81},   {24.5, 0.5, 84},
        {25, 0.5, 81},   {25.5, 0.5, 79}, {26, 1, 77},     {27, 1, 81},     {28, 1, 79},
        {29, 0.5, 74},   {29.5, 0.5, 76}, {30, 0.5, 77},   {30.5, 0.5, 74}, {31, 0.5, 71},
        {31.5, 0.5, 74},
    };
    // B's tune over Am F C G Am F Dm G: longer notes, higher at its close.
    const std::vector<Note> verse = {
        {0, 1.5, 76},  {1.5, 0.5, 74},  {2, 2, 72},  {4, 1, 69},  {5, 1, 72},  {6, 2, 77},
        {8, 1.5, 76},  {9.5, 0.5, 74},  {10, 1, 72}, {11, 1, 67}, {12, 3, 74}, {15, 1, 71},
        {16, 1.5, 76}, {17.5, 0.5, 79}, {18, 2, 81}, {20, 1, 77}, {21, 1, 76}, {22, 2, 72},
        {24, 1, 74},   {25, 1, 77},     {26, 2, 81}, {28, 2, 79}, {30, 1, 74}, {31, 1, 71},
    };
    // A' opens with a higher answer to the hook, then the hook's own second phrase.
    const std::vector<Note> answer = {
        {0, 0.5, 79}, {0.5, 0.5, 81}, {1, 0.5, 84}, {1.5, 0.5, 81}, {2, 1, 79},   {3, 1, 76},
        {4, 0.5, 74}, {4.5, 0.5, 76}, {5, 1, 79},   {6, 2, 74},     {8, 0.5, 76}, {8.5, 0.5, 79},
        {9, 0.5, 81}, {9.5, 0.5, 84}, {10, 2, 81},  {12, 1, 77},    {13, 1, 76},  {14, 2, 72},
    };
    // The breakdown: a few long notes over the held chords.
    const std::vector<Note> breakdown = {
        {0, 2, 72}, {2, 2, 76}, {4, 4, 77}, {8, 2, 79}, {10, 2, 74}, {12, 4, 71},
    };
    std::vector<Note> lead;
    Append(lead, hook, 16);
    Append(lead, verse, 48);
    Append(lead, answer, 80);
    for (const Note& note : hook) {
        if (note.beat >= 16) {
            lead.push_back({note.beat + 80, note.beats, note.midi});
        }
    }
    Append(lead, breakdown, 112);

    Stereo song = RenderSong(bars, lead, {120.0, 0.25, false, 1.0});
    // Quieter than the effects, so clicks, sirens and the blast sit on top of it.
    FinishStereo(song, -10.0);
    return song;
}

// The menu: a calmer cue at 96 beats per minute, 16 bars (40 s) of held chords, a bell
// arpeggio in eighths, a soft kick on one and three, shaker off-beats and a slow bell tune.
Stereo MenuMusic() {
    const Bar F{{60, 65, 69}, 41, 2, false, 1, 2, false},
        C{{60, 64, 67}, 36, 2, false, 1, 2, false}, Dm{{62, 65, 69}, 38, 2, false, 1, 2, false},
        Bb{{62, 65, 70}, 34, 2, false, 1, 2, false};
    std::vector<Bar> bars = {F, C, Dm, Bb, F, C, Bb, C, Dm, Bb, F, C, Dm, Bb, C, C};
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].arp = true;
        bars[i].kick = i < 2 ? 0 : 2;
        bars[i].hats = i < 2 ? 0 : 1;
    }
    const std::vector<Note> tune = {
        {8, 2, 72},  {10, 1, 74}, {11, 1, 72}, {12, 4, 69}, {16, 2, 70}, {18, 2, 69},
        {20, 4, 65}, {24, 2, 67}, {26, 2, 69}, {28, 4, 72}, {32, 2, 74}, {34, 2, 72},
        {36, 4, 69}, {40, 2, 70}, {42, 1, 72}, {43, 1, 74}, {44, 4, 72}, {48, 2, 69},
        {50, 2, 67}, {52, 4, 65}, {56, 2, 67}, {58, 2, 64}, {60, 4, 67},
    };
    Stereo song = RenderSong(bars, tune, {96.0, 0.5, true, 0.8});
    // A little under the chase: the menu is for reading, not for racing.
    FinishStereo(song, -13.0);
    return song;
}

struct Output {
    const char* file;
    std::vector<Buffer> (*make)();
};

template <Buffer (*Make)()> std::vector<Buffer> Mono() {
    return {Make()};
}

// An effect between two short silences: the encoder's first and last blocks then start and end
// at rest, so even a sharp attack comes out without a click in front of it.
template <Buffer (*Make)()> std::vector<Buffer> Padded() {
    Buffer sound = Make();
    Buffer padded(static_cast<size_t>(Samples(0.004)), 0.0f);
    padded.insert(padded.end(), sound.begin(), sound.end());
    padded.resize(padded.size() + static_cast<size_t>(Samples(0.004)), 0.0f);
    return {padded};
}

template <Stereo (*Make)()> std::vector<Buffer> Both() {
    Stereo song = Make();
    return {std::move(song.left), std::move(song.right)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::vector<Output> outputs = {
        {"sounds/button_click.wav", Padded<ButtonClick>},
        {"sounds/car_blast.wav", Padded<CarBlast>},
        {"sounds/police_siren_two_tone.wav", Padded<SirenTwoTone>},
        {"sounds/police_siren_wail.wav", Padded<SirenWail>},
        {"sounds/police_siren_yelp.wav", Padded<SirenYelp>},
        {"sounds/police_siren_two_tone_loop.wav", Mono<SirenTwoToneLoop>},
        {"sounds/police_siren_wail_loop.wav", Mono<SirenWailLoop>},
        {"sounds/police_siren_yelp_loop.wav", Mono<SirenYelpLoop>},
        {"sounds/result_panel.wav", Padded<ResultPanel>},
        {"sounds/collect_arrow.wav", Padded<CollectArrow>},
        {"sounds/loop_closed.wav", Padded<LoopClosed>},
        {"sounds/ground_drop.wav", Padded<GroundDrop>},
        {"sounds/car_swallowed.wav", Padded<CarSwallowed>},
        {"sounds/engine_loop.wav", Mono<EngineLoop>},
        {"music/chase_music.wav", Both<ChaseMusic>},
        {"music/menu_music.wav", Both<MenuMusic>},
    };
    bool ok = true;
    for (const Output& output : outputs) {
        std::filesystem::path path = root / output.file;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::vector<Buffer> channels = output.make();
        ok = WriteWav(path, channels) && ok;
        double peak = 0.0;
        double rms = 0.0;
        for (const Buffer& channel : channels) {
            peak = std::max(peak, Peak(channel));
            rms = std::max(rms, Rms(channel));
        }
        std::printf("%-42s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS\n", output.file,
                    static_cast<double>(channels.front().size()) / kRate, 20.0 * std::log10(peak),
                    20.0 * std::log10(rms));
    }
    return ok ? 0 : 1;
}
