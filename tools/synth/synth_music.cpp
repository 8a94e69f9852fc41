// The music: drums, bass, an arpeggio and a lead over bars, mixed in stereo.

#include "synth_sounds.h"

namespace Synth {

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

// Adds `voice(t, hz)` for a note into one pass of the song; a note that runs past the end
// wraps around to the start, as it will when the loop repeats.
static void AddNote(Buffer& song, double startSeconds, double seconds, double hz,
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
static Buffer Twice(const Buffer& pass) {
    Buffer twice(pass);
    twice.insert(twice.end(), pass.begin(), pass.end());
    return twice;
}

// Adds `mono` into both sides, `pan` from -1 (left) to 1 (right) at constant power.
static void AddPanned(Stereo& mix, const Buffer& mono, double pan, double gain) {
    double angle = (pan + 1.0) * kPi / 4.0;
    auto left = static_cast<float>(gain * std::cos(angle) * std::sqrt(2.0));
    auto right = static_cast<float>(gain * std::sin(angle) * std::sqrt(2.0));
    for (size_t i = 0; i < mono.size(); ++i) {
        mix.left[i] += left * mono[i];
        mix.right[i] += right * mono[i];
    }
}

static void AddDrums(Buffer& drums, Buffer& hats, const Bar& bar, int index, double beatSeconds) {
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

static void AddBass(Buffer& bass, const Bar& bar, int index, double beatSeconds) {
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
static double BellTone(double t, double hz, double decay) {
    return (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2.0 * hz * t) * std::exp(-t / 0.2) +
            0.1 * std::sin(kTwoPi * 3.01 * hz * t) * std::exp(-t / 0.08)) *
           Strike(t, 0.004, decay);
}

static void AddChords(Buffer& plucks, Buffer& padLeft, Buffer& padRight, Buffer& arp,
                      const Bar& bar, int index, const Style& style) {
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

static void AddLead(Buffer& lead, const std::vector<Note>& notes, const Style& style) {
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

static Stereo RenderSong(const std::vector<Bar>& bars, const std::vector<Note>& notes,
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
static void FinishStereo(Stereo& song, double peakDb) {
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

static std::vector<Note> Shifted(const std::vector<Note>& notes, double beats) {
    std::vector<Note> out = notes;
    for (Note& note : out) {
        note.beat += beats;
    }
    return out;
}

static void Append(std::vector<Note>& to, const std::vector<Note>& notes, double atBeat) {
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

} // namespace Synth
