// Listens to a run of the game recorded by SDL's disk audio driver (the raw samples of the
// output: 16-bit, stereo, 44.1 kHz) and lines them up with the events the run logged
// ("Sound event: <name> at <t> s, output <o> s").
//
//   brimvale_sound_check settings STORE KEY=VALUE...   writes settings (e.g. Sound=false)
//   brimvale_sound_check events RAW LOG ASSETS NAME... finds each logged event's clip in RAW
//                                                      near the event; every NAME must occur
//   brimvale_sound_check silent RAW                    every sample is zero
//
// An event's clip counts as found when the recording, around where the event happened in the
// output, correlates with the clip's start by at least kFound, with the best match no more than
// kTolerance seconds from the event and its level at least kLoudEnough. The level printed is the
// clip's gain there (0 dB: as in its file). Exit status 0 when everything holds, 1 otherwise.

#include "platform/storage/settings_store.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTolerance = 0.2;  // s between an event and its sound
constexpr double kSearch = 0.4;     // s searched on either side of the event
constexpr double kTemplate = 0.25;  // s of the clip's start matched
constexpr double kFound = 0.45;     // correlation of a clip that is there
constexpr double kLoudEnough = -10; // dB: its level there against its file, at the least

// Which clip answers which event.
const std::map<std::string, std::string> kClips = {
    {"loop closed", "sounds/loop_closed.ogg"},
    {"pit opened", "sounds/ground_drop.ogg"},
    {"car swallowed", "sounds/car_swallowed.ogg"},
    {"win panel", "sounds/result_panel.ogg"},
    {"loss", "sounds/car_blast.ogg"},
    {"reward", "sounds/collect_arrow.ogg"},
};

using Mono = std::vector<double>;

// Left and right averaged.
Mono ToMono(const std::int16_t* samples, size_t frames) {
    Mono mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        mono[i] = (samples[2 * i] + samples[2 * i + 1]) * 0.5;
    }
    return mono;
}

bool ReadRaw(const std::string& path, Mono& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    out = ToMono(samples.data(), samples.size() / 2);
    return true;
}

// Decodes a clip with the same decoder the game uses, into the output's format.
bool LoadClip(const std::string& path, Mono& out) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr) {
        std::fprintf(stderr, "cannot decode %s: %s\n", path.c_str(), Mix_GetError());
        return false;
    }
    out = ToMono(reinterpret_cast<const std::int16_t*>(chunk->abuf), chunk->alen / 4);
    Mix_FreeChunk(chunk);
    return true;
}

double Db(double ratio) {
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -999.0;
}

struct Match {
    double seconds = 0.0;     // where the clip starts best
    double correlation = 0.0; // there, -1 .. 1
    double gain = 0.0;        // its level there relative to the file
};

// The best match of the clip's start at any start within `from` .. `to` seconds.
Match Find(const Mono& recording, const Mono& clip, double from, double to) {
    const size_t n = std::min(clip.size(), static_cast<size_t>(kTemplate * kRate));
    double clipEnergy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        clipEnergy += clip[i] * clip[i];
    }
    Match best;
    const auto first = static_cast<long>(std::max(0.0, from) * kRate);
    const auto last = std::min(static_cast<long>(to * kRate),
                               static_cast<long>(recording.size()) - static_cast<long>(n));
    if (first > last || clipEnergy <= 0.0) {
        return best;
    }
    double windowEnergy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        windowEnergy +=
            recording[static_cast<size_t>(first) + i] * recording[static_cast<size_t>(first) + i];
    }
    for (long start = first; start <= last; ++start) {
        const double* x = recording.data() + start;
        double dot = 0.0;
        for (size_t i = 0; i < n; ++i) {
            dot += x[i] * clip[i];
        }
        const double r = windowEnergy > 0.0 ? dot / std::sqrt(windowEnergy * clipEnergy) : 0.0;
        if (r > best.correlation) {
            best = {static_cast<double>(start) / kRate, r, dot / clipEnergy};
        }
        windowEnergy += x[n] * x[n] - x[0] * x[0];
    }
    return best;
}

// The first difference: tilts the spectrum up, so a bright clip stands out over a loud low one
// that starts with it (the sweep over the rumble of the same cut).
Mono Highs(const Mono& samples) {
    Mono highs(samples.size());
    for (size_t i = 1; i < samples.size(); ++i) {
        highs[i] = samples[i] - samples[i - 1];
    }
    return highs;
}

struct Event {
    std::string name;
    double game = 0.0;
    double output = 0.0;
};

std::vector<Event> ReadEvents(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    const std::string marker = "Sound event: ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        const size_t name = at + marker.size();
        const size_t end = line.find(" at ", name);
        if (at == std::string::npos || end == std::string::npos) {
            continue;
        }
        Event event;
        event.name = line.substr(name, end - name);
        if (std::sscanf(line.c_str() + end, " at %lf s, output %lf s", &event.game,
                        &event.output) == 2) {
            events.push_back(event);
        }
    }
    return events;
}

// Loudness of the recording, second by second, in dBFS.
void PrintLoudness(const Mono& recording) {
    std::printf("rms by second (dBFS):");
    for (size_t start = 0; start + kRate <= recording.size(); start += kRate) {
        double sum = 0.0;
        for (size_t i = start; i < start + kRate; ++i) {
            sum += recording[i] * recording[i];
        }
        std::printf(" %.0f", Db(std::sqrt(sum / kRate) / 32768.0));
    }
    std::printf("\n");
}

int Events(const std::string& raw, const std::string& log, const std::string& assets,
           const std::set<std::string>& required) {
    Mono recording;
    if (!ReadRaw(raw, recording)) {
        return 1;
    }
    std::printf("%s: %.1f s recorded\n", raw.c_str(),
                static_cast<double>(recording.size()) / kRate);
    PrintLoudness(recording);
    const Mono highs = Highs(recording);
    std::map<std::string, Mono> clips;
    bool ok = true;
    std::set<std::string> seen;
    for (const Event& event : ReadEvents(log)) {
        auto clip = kClips.find(event.name);
        if (clip == kClips.end()) {
            continue;
        }
        seen.insert(event.name);
        Mono& samples = clips[event.name];
        if (samples.empty() && !LoadClip(assets + "/" + clip->second, samples)) {
            return 1;
        }
        // Matched on the whole band and on its highs; the better one counts.
        Match match = Find(recording, samples, event.output - kSearch, event.output + kSearch);
        Match bright = Find(highs, Highs(samples), event.output - kSearch, event.output + kSearch);
        if (bright.correlation > match.correlation) {
            match = bright;
        }
        const double offset = match.seconds - event.output;
        const bool found = match.correlation >= kFound && Db(match.gain) >= kLoudEnough &&
                           std::abs(offset) <= kTolerance;
        ok = ok && found;
        std::printf("%-14s game %7.3f s  output %7.3f s  heard at %7.3f s  (%+.3f s)  "
                    "correlation %.2f  level %+5.1f dB  %s\n",
                    event.name.c_str(), event.game, event.output, match.seconds, offset,
                    match.correlation, Db(match.gain), found ? "ok" : "NOT HEARD");
    }
    for (const std::string& name : required) {
        if (!seen.contains(name)) {
            std::printf("%-14s never happened in this run\n", name.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

int Silent(const std::string& raw) {
    Mono recording;
    if (!ReadRaw(raw, recording)) {
        return 1;
    }
    double peak = 0.0;
    for (double s : recording) {
        peak = std::max(peak, std::abs(s));
    }
    std::printf("%s: %.1f s recorded, peak %.0f dBFS: %s\n", raw.c_str(),
                static_cast<double>(recording.size()) / kRate, Db(peak / 32768.0),
                peak == 0.0 ? "silent" : "NOT SILENT");
    return peak == 0.0 && !recording.empty() ? 0 : 1;
}

int WriteSettings(const std::string& path, int count, char** pairs) {
    auto store = Engine::SettingsStore::OpenFile(path);
    for (int i = 0; i < count; ++i) {
        std::string pair = pairs[i];
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "not KEY=VALUE: %s\n", pairs[i]);
            return 2;
        }
        store->SetString(pair.substr(0, equals), pair.substr(equals + 1));
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: brimvale_sound_check settings STORE KEY=VALUE...\n"
                         "       brimvale_sound_check events RAW LOG ASSETS NAME...\n"
                         "       brimvale_sound_check silent RAW\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string mode = argv[1];
    if (mode == "settings") {
        return WriteSettings(argv[2], argc - 3, argv + 3);
    }
    if (mode == "silent") {
        return Silent(argv[2]);
    }
    if (mode != "events" || argc < 5) {
        return Usage();
    }
    // Decoding needs an opened mixer; the dummy driver makes no sound.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "cannot open the mixer: %s\n", Mix_GetError());
        return 1;
    }
    const std::set<std::string> required(argv + 5, argv + argc);
    const int status = Events(argv[2], argv[3], argv[4], required);
    Mix_CloseAudio();
    SDL_Quit();
    return status;
}
