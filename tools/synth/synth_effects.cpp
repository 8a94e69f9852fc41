// The sound effects.

#include "synth_sounds.h"

namespace Synth {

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
static void CrossfadeLoop(Buffer& buffer, double seconds) {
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
static Buffer SirenFromPitch(double length, const std::function<double(double)>& pitch,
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
static double Steps(double t, double period, double high, double low, double glide) {
    double phase = std::fmod(t, period) / period;
    double half = glide / period;
    auto ease = [](double x) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0)); };
    if (phase < 0.5) {
        return low + (high - low) * ease((phase + half / 2) / half);
    }
    return high + (low - high) * ease((phase - 0.5 + half / 2) / half);
}

static double TwoTonePitch(double t) {
    return Steps(t, 1.1, 940.0, 705.0, 0.03);
}

static double WailPitch(double t) {
    double phase = std::fmod(t + 0.2, 1.8) / 1.8;
    // Quick to climb, slower to fall, as a motor siren spins up and down.
    double shape =
        phase < 0.4 ? std::sin(kPi * 0.5 * phase / 0.4) : std::cos(kPi * 0.5 * (phase - 0.4) / 0.6);
    return 650.0 + 800.0 * shape * shape;
}

static double YelpPitch(double t) {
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
static void AddBell(Buffer& buffer, double start, double hz, double gain, double decay) {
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

} // namespace Synth
