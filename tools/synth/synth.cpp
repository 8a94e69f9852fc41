// Makes every sound and music loop of the game from oscillators, noise and envelopes, so the
// game ships nothing it did not make itself. Run by hand after a change and commit the output:
//
//   brimvale_synth <assets folder>
//
// writes sounds/*.wav and music/*.wav (mono, 22050 Hz, 16-bit) and prints each file's length,
// peak and loudness. The output is the same on every run: noise comes from fixed seeds.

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

constexpr int kRate = 22050;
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
// into harsh whistles at this low sample rate.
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
        for (int length : combs) {
            m_combs.emplace_back(static_cast<size_t>(length * size * 0.5), 0.0);
        }
        for (int length : passes) {
            m_passes.emplace_back(static_cast<size_t>(length * 0.5), 0.0);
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

bool WriteWav(const std::filesystem::path& path, const Buffer& buffer) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    auto dataBytes = static_cast<std::uint32_t>(buffer.size() * 2);
    out.write("RIFF", 4);
    WriteLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2); // PCM
    WriteLe(out, 1, 2); // mono
    WriteLe(out, kRate, 4);
    WriteLe(out, kRate * 2, 4);
    WriteLe(out, 2, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, dataBytes, 4);
    // Triangular dither: quiet fades decay into soft noise instead of a gritty staircase.
    Random dither(7);
    for (size_t i = 0; i < buffer.size(); ++i) {
        double s = buffer[i] * 32767.0;
        // Exact silence stays exact, so the ends of every file are true zeros.
        if (buffer[i] != 0.0f) {
            s += (dither.Unit() - dither.Unit());
        }
        auto value = static_cast<std::int16_t>(std::clamp(std::lround(s), -32767L, 32767L));
        WriteLe(out, static_cast<std::uint16_t>(value), 2);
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
    Normalize(buffer, -1.0);
    FadeEdges(buffer, 0.0005, 0.35);
    return buffer;
}

// A police siren tone: a square through a horn-like band, with a little vibrato and bite.
Buffer SirenFromPitch(double length, const std::function<double(double)>& pitch) {
    Buffer buffer(Samples(length));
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
        buffer[i] = static_cast<float>(s * Gate(t, length, 0.06, 0.45));
    }
    SoftClip(buffer, 1.2);
    // A square is loud for its peak: -9 dB keeps it level with the blast and the chimes.
    Normalize(buffer, -9.0);
    FadeEdges(buffer, 0.001, 0.01);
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

// European two-tone: high and low a fourth apart, 0.55 s each.
Buffer SirenTwoTone() {
    return SirenFromPitch(3.4, [](double t) { return Steps(t, 1.1, 940.0, 705.0, 0.03); });
}

// American wail: a slow rise and fall between 650 and 1450 Hz.
Buffer SirenWail() {
    return SirenFromPitch(3.6, [](double t) {
        double phase = std::fmod(t + 0.2, 1.8) / 1.8;
        // Quick to climb, slower to fall, as a motor siren spins up and down.
        double shape = phase < 0.4 ? std::sin(kPi * 0.5 * phase / 0.4)
                                   : std::cos(kPi * 0.5 * (phase - 0.4) / 0.6);
        return 650.0 + 800.0 * shape * shape;
    });
}

// Yelp: the fast sweep a patrol car switches to when it closes in.
Buffer SirenYelp() {
    return SirenFromPitch(3.2, [](double t) {
        double phase = std::fmod(t, 0.32) / 0.32;
        double shape = 0.5 - 0.5 * std::cos(kTwoPi * phase);
        return 700.0 + 750.0 * shape;
    });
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

// Background music: 8 bars of bright pop at 120 beats per minute (16 s) over C G Am F C G F G,
// four-on-the-floor kick, off-beat hats, pulsing bass, off-beat chord plucks, a soft pad and a
// pentatonic hook. Notes wrap around the loop's end and the echoes are run over two copies, so
// the loop has no seam.
constexpr double kBpm = 120.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr int kBars = 8;
constexpr double kLoopSeconds = kBars * 4 * kBeat;

struct Note {
    double beat;
    double beats;
    int midi;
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

Buffer BackgroundMusic() {
    Buffer drums(Samples(kLoopSeconds));
    Buffer bass(drums.size());
    Buffer chords(drums.size());
    Buffer lead(drums.size());
    Random noise(99);

    // Chords per bar, voiced close around middle C so they move by step.
    const std::array<std::array<int, 3>, kBars> harmony = {{
        {60, 64, 67}, // C
        {59, 62, 67}, // G
        {60, 64, 69}, // Am
        {60, 65, 69}, // F
        {60, 64, 67}, // C
        {59, 62, 67}, // G
        {60, 65, 69}, // F
        {59, 62, 67}, // G
    }};
    const std::array<int, kBars> roots = {36, 43, 45, 41, 36, 43, 41, 43};

    for (int bar = 0; bar < kBars; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            double at = (bar * 4 + beat) * kBeat;
            // Kick: a sine that drops from 130 to 48 Hz, with a short knock on top that phone
            // speakers, which lose the low end, still carry.
            Biquad knockBand(Biquad::Type::BandPass, 2500.0, 1.0);
            Random knockNoise(static_cast<std::uint64_t>(bar * 4 + beat + 100));
            AddNote(drums, at, 0.35, 0.0, [&](double t, double) {
                // The phase of a pitch falling as 48 + 82 e^(-t / 30 ms) Hz.
                double phase = kTwoPi * (48.0 * t + 82.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
                double knock = knockBand.Process(knockNoise.Bipolar()) * Strike(t, 0.0005, 0.004);
                return (0.9 * std::sin(phase) * Strike(t, 0.001, 0.14) + 0.35 * knock) *
                       Gate(t, 0.35, 0.0, 0.05);
            });
            // Clap and snare on two and four.
            if (beat == 1 || beat == 3) {
                Biquad band(Biquad::Type::BandPass, 1700.0, 0.9);
                Random snareNoise(static_cast<std::uint64_t>(bar * 4 + beat + 500));
                AddNote(drums, at, 0.25, 190.0, [&](double t, double hz) {
                    // Three quick bursts make the clap's smear.
                    double bursts = Strike(t, 0.001, 0.01) + Strike(t - 0.012, 0.001, 0.01) +
                                    Strike(t - 0.024, 0.001, 0.09);
                    double n = band.Process(snareNoise.Bipolar()) * bursts;
                    double tone = std::sin(kTwoPi * hz * t) * Strike(t, 0.001, 0.04);
                    return (0.55 * n + 0.25 * tone) * Gate(t, 0.25, 0.0, 0.04);
                });
            }
            // Hats: closed on the off-beats, a quieter tick on the beat, open before each
            // second bar's downbeat.
            for (int half = 0; half < 2; ++half) {
                bool open = half == 1 && beat == 3 && bar % 2 == 1;
                double level = half == 1 ? 0.16 : 0.07;
                double decay = open ? 0.12 : 0.022;
                Biquad high(Biquad::Type::HighPass, 7000.0, 0.7);
                Random hatNoise(static_cast<std::uint64_t>((bar * 4 + beat) * 2 + half + 900));
                AddNote(drums, at + half * kBeat / 2, decay * 5.0, 0.0, [&](double t, double) {
                    return level * high.Process(hatNoise.Bipolar()) * Strike(t, 0.0005, decay) *
                           Gate(t, decay * 5.0, 0.0, 0.01);
                });
            }
        }
        // Bass: eighths on the root, jumping up the octave on the last off-beats of the bar.
        const std::array<int, 8> octave = {0, 0, 12, 0, 0, 12, 0, 12};
        for (int step = 0; step < 8; ++step) {
            double at = (bar * 4 + step * 0.5) * kBeat;
            double hz = MidiToHz(roots[bar] + octave[step]);
            Oscillator saw(Oscillator::Shape::Saw);
            Oscillator sub(Oscillator::Shape::Sine);
            Biquad tone(Biquad::Type::LowPass, 900.0, 1.1);
            const double length = kBeat * 0.45;
            AddNote(bass, at, length, hz, [&](double t, double f) {
                tone.Set(220.0 + 1400.0 * std::exp(-t / 0.05), 1.1);
                double s = 0.5 * tone.Process(saw.Next(f)) + 0.6 * sub.Next(f);
                return 0.5 * s * Gate(t, length, 0.004, 0.03) *
                       (0.75 + 0.25 * Strike(t, 0.0, 0.08));
            });
        }
        // Chords: plucks on the off-beats and a pad that holds the bar.
        for (int note : harmony[bar]) {
            double hz = MidiToHz(note);
            for (int beat = 0; beat < 4; ++beat) {
                double at = (bar * 4 + beat + 0.5) * kBeat;
                Oscillator square(Oscillator::Shape::Square);
                Biquad soft(Biquad::Type::LowPass, 2200.0, 0.8);
                AddNote(chords, at, 0.22, hz, [&](double t, double f) {
                    return 0.12 * soft.Process(square.Next(f)) * Strike(t, 0.003, 0.07) *
                           Gate(t, 0.22, 0.0, 0.03);
                });
            }
            Oscillator a(Oscillator::Shape::Saw, 0.1);
            Oscillator b(Oscillator::Shape::Saw, 0.6);
            Biquad warm(Biquad::Type::LowPass, 1200.0, 0.7);
            double at = bar * 4 * kBeat;
            const double length = 4 * kBeat;
            AddNote(chords, at, length, hz, [&](double t, double f) {
                double s = a.Next(f * 0.997) + b.Next(f * 1.003);
                return 0.035 * warm.Process(s) * Gate(t, length, 0.25, 0.3);
            });
        }
    }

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
    for (const Note& note : hook) {
        Oscillator pulse(Oscillator::Shape::Pulse25);
        Oscillator tri(Oscillator::Shape::Triangle);
        Oscillator vibrato(Oscillator::Shape::Sine);
        Biquad soft(Biquad::Type::LowPass, 3000.0, 0.7);
        const double length = note.beats * kBeat * 0.9;
        AddNote(lead, note.beat * kBeat, length, MidiToHz(note.midi), [&](double t, double f) {
            // Vibrato only on held notes, fading in after the attack.
            double depth = 0.006 * std::clamp((t - 0.25) / 0.2, 0.0, 1.0);
            double hz = f * (1.0 + depth * vibrato.Next(5.5));
            double s = 0.35 * soft.Process(pulse.Next(hz)) + 0.7 * tri.Next(hz);
            return 0.22 * s * Gate(t, length, 0.008, 0.06) * (0.7 + 0.3 * Strike(t, 0.0, 0.15));
        });
    }
    // A dotted-eighth echo and some room on the lead, as pop leads have.
    Buffer wetLead = Twice(lead);
    int delay = Samples(kBeat * 0.75);
    for (size_t i = static_cast<size_t>(delay); i < wetLead.size(); ++i) {
        wetLead[i] += 0.3f * wetLead[i - delay];
    }
    AddRoom(wetLead, 0.25);
    Buffer wetChords = Twice(chords);
    AddRoom(wetChords, 0.2);

    Buffer mix = Twice(drums);
    Buffer bassTwice = Twice(bass);
    for (size_t i = 0; i < mix.size(); ++i) {
        mix[i] = mix[i] * 0.9f + bassTwice[i] * 0.8f + wetChords[i] + wetLead[i];
    }
    RemoveDc(mix);
    // Keep the second copy: every tail of the first already rings into it.
    Buffer loop(mix.begin() + static_cast<long>(drums.size()), mix.end());
    Normalize(loop, 0.0);
    SoftClip(loop, 1.4);
    // Quieter than the effects, so clicks, sirens and the blast sit on top of it.
    Normalize(loop, -10.0);
    return loop;
}

struct Output {
    const char* file;
    Buffer (*make)();
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::array<Output, 8> outputs = {{
        {"sounds/button_click.wav", ButtonClick},
        {"sounds/car_blast.wav", CarBlast},
        {"sounds/police_siren_two_tone.wav", SirenTwoTone},
        {"sounds/police_siren_wail.wav", SirenWail},
        {"sounds/police_siren_yelp.wav", SirenYelp},
        {"sounds/result_panel.wav", ResultPanel},
        {"sounds/collect_arrow.wav", CollectArrow},
        {"music/background_music.wav", BackgroundMusic},
    }};
    bool ok = true;
    for (const Output& output : outputs) {
        std::filesystem::path path = root / output.file;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        Buffer buffer = output.make();
        ok = WriteWav(path, buffer) && ok;
        std::printf("%-34s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS\n", output.file,
                    static_cast<double>(buffer.size()) / kRate, 20.0 * std::log10(Peak(buffer)),
                    20.0 * std::log10(Rms(buffer)));
    }
    return ok ? 0 : 1;
}
