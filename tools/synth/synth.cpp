// Makes every sound and music loop of the game from oscillators, noise and envelopes, so the
// game ships nothing it did not make itself. tools/synth/make_assets.sh builds and runs it and
// encodes what it writes to Ogg Vorbis under assets/; run that script by hand after a change
// and commit its output.
//
//   brimvale_synth <folder>
//
// writes sounds/*.wav (mono) and music/*.wav (stereo), 44100 Hz 16-bit, and prints each file's
// length, peak and loudness. The output is the same on every run: noise comes from fixed seeds.

#include "synth_sounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Synth;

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
