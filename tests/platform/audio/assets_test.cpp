// The committed sounds: each is listed in its folder's README, loads, is in the format the tools
// make (Ogg Vorbis at 44.1 kHz, effects mono, music stereo), starts and ends at rest (or, for
// loops, wraps without a seam), never clips, and music sits under the effects and runs a minute
// before it repeats. A regenerated set that breaks any of this fails here.

#include "audio_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

using audio_test::AssetsRoot;
using audio_test::AudioTest;

// A file decoded as the game decodes it, into the output's 16-bit stereo at 44.1 kHz; and what
// its own Vorbis header says it holds.
struct Samples {
    std::vector<std::int16_t> data; // interleaved left, right
    int rate = 0;                   // of the file
    int channels = 0;               // of the file
    int Peak() const {
        int peak = 0;
        for (std::int16_t s : data) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        return peak;
    }
    size_t Frames() const { return data.size() / 2; }
};

Samples Read(const std::filesystem::path& path) {
    Samples samples;
    // The identification header: "\x01vorbis", a 4-byte version, channels, 4-byte rate.
    std::ifstream in(path, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    const size_t id = head.find("\x01vorbis");
    if (head.compare(0, 4, "OggS") != 0 || id == std::string::npos) {
        ADD_FAILURE() << path << " is not Ogg Vorbis";
        return samples;
    }
    samples.channels = static_cast<unsigned char>(head[id + 11]);
    for (int i = 3; i >= 0; --i) {
        samples.rate = samples.rate * 256 + static_cast<unsigned char>(head[id + 12 + i]);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
    if (chunk == nullptr) {
        ADD_FAILURE() << path << ": " << Mix_GetError();
        return samples;
    }
    samples.data.resize(chunk->alen / 2);
    std::memcpy(samples.data.data(), chunk->abuf, samples.data.size() * 2);
    Mix_FreeChunk(chunk);
    return samples;
}

// A loop: the music, and effects that a voice plays looping.
bool IsLoop(const std::string& folder, const std::string& name) {
    return folder == "music" || name.find("_loop.") != std::string::npos;
}

// The files a folder's README describes: every "`name.ogg`" it mentions.
std::set<std::string> Listed(const std::filesystem::path& readme) {
    std::ifstream in(readme);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        size_t close = text.find('`', open + 1);
        if (close == std::string::npos) {
            break;
        }
        std::string quoted = text.substr(open + 1, close - open - 1);
        std::string ext = std::filesystem::path(quoted).extension().string();
        if (quoted.find('/') == std::string::npos && (ext == ".wav" || ext == ".ogg")) {
            names.insert(quoted);
        }
        open = close + 1;
    }
    return names;
}

std::set<std::string> Present(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".wav" || ext == ".ogg") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// How long each kind may run: effects are short, music loops half a minute to two minutes.
struct Folder {
    const char* name;
    double minSeconds;
    double maxSeconds;
    int channels;
};
constexpr Folder kSounds{"sounds", 0.02, 4.0, 1};
constexpr Folder kMusic{"music", 30.0, 120.0, 2};

class SoundAssets : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_FALSE(AssetsRoot().empty()) << "BRIMVALE_ASSETS is not set";
    }
};

TEST_F(SoundAssets, ReadmesListExactlyTheFilesPresent) {
    for (const Folder& folder : {kSounds, kMusic}) {
        std::filesystem::path dir = AssetsRoot() / folder.name;
        EXPECT_EQ(Listed(dir / "README.md"), Present(dir)) << dir;
        EXPECT_FALSE(Present(dir).empty()) << dir;
    }
}

TEST_F(SoundAssets, EveryFileLoadsInTheShippedFormatAndStartsAndEndsAtRest) {
    for (const Folder& folder : {kSounds, kMusic}) {
        for (const std::string& name : Present(AssetsRoot() / folder.name)) {
            std::filesystem::path path = AssetsRoot() / folder.name / name;
            SCOPED_TRACE(path.string());
            EXPECT_EQ(path.extension(), ".ogg");
            auto clip = Engine::AudioClip::Load(path.string());
            ASSERT_NE(clip, nullptr);
            EXPECT_GE(clip->Length(), folder.minSeconds);
            EXPECT_LE(clip->Length(), folder.maxSeconds);

            Samples s = Read(path);
            ASSERT_GT(s.Frames(), 2u);
            EXPECT_EQ(s.rate, 44100);
            EXPECT_EQ(s.channels, folder.channels);
            // Below full scale: nothing was clipped on the way out.
            EXPECT_LT(s.Peak(), 32767);
            // Loud enough to be heard over the music: above -20 dBFS.
            EXPECT_GT(s.Peak(), 3276);
            if (IsLoop(folder.name, name)) {
                // The wrap continues the wave: the first frame lies about where the last two
                // point to, missing by no more than frames inside the file miss theirs (or by
                // less than -54 dBFS, unheard). A seam between unrelated points of a wave misses
                // by a good part of its peak.
                const size_t n = s.Frames();
                for (size_t side = 0; side < 2; ++side) {
                    auto at = [&](size_t i) { return static_cast<double>(s.data[2 * i + side]); };
                    double sum = 0.0;
                    for (size_t i = 2; i < n; ++i) {
                        const double miss = at(i) - (2.0 * at(i - 1) - at(i - 2));
                        sum += miss * miss;
                    }
                    const double typicalMiss = std::sqrt(sum / static_cast<double>(n - 2));
                    EXPECT_LT(std::abs(at(0) - (2.0 * at(n - 1) - at(n - 2))),
                              std::max(4.0 * typicalMiss, 64.0))
                        << "side " << side;
                }
            } else {
                // Effects start and end in silence (below -54 dBFS): no click.
                EXPECT_LE(std::abs(s.data.front()), 64);
                EXPECT_LE(std::abs(s.data.back()), 64);
            }
        }
    }
}

TEST_F(SoundAssets, MusicSitsUnderTheEffects) {
    int quietestEffect = 32767;
    for (const std::string& name : Present(AssetsRoot() / "sounds")) {
        quietestEffect = std::min(quietestEffect, Read(AssetsRoot() / "sounds" / name).Peak());
    }
    for (const std::string& name : Present(AssetsRoot() / "music")) {
        EXPECT_LT(Read(AssetsRoot() / "music" / name).Peak(), quietestEffect) << name;
    }
}

// The chase music does not come round again within a minute: compared with itself shifted by
// any whole sixteenth of a beat short of 60 s (every place a repeated bar could start), it is
// never close to the same. A verbatim repeat correlates near 1; the steady kick alone makes a
// shift of a beat correlate about 0.7.
TEST_F(SoundAssets, TheChaseMusicRepeatsNoSoonerThanAMinute) {
    Samples s = Read(AssetsRoot() / "music" / "chase_music.ogg");
    constexpr int kStep = 4; // 11 kHz is plenty to tell sections apart
    std::vector<double> mono(s.Frames() / kStep);
    for (size_t i = 0; i < mono.size(); ++i) {
        for (size_t k = 0; k < kStep; ++k) {
            mono[i] += s.data[2 * (i * kStep + k)] + s.data[2 * (i * kStep + k) + 1];
        }
    }
    const double rate = 44100.0 / kStep;
    const double seconds = static_cast<double>(mono.size()) / rate;
    ASSERT_GE(seconds, 60.0);
    double energy = 0.0;
    for (double x : mono) {
        energy += x * x;
    }
    const double sixteenth = 60.0 / 120.0 / 4.0; // s at 120 beats per minute
    double worst = 0.0;
    double worstLag = 0.0;
    for (double lag = 4 * sixteenth; lag < 60.0; lag += sixteenth) {
        const auto shift = static_cast<size_t>(std::lround(lag * rate));
        double dot = 0.0;
        for (size_t i = 0; i < mono.size(); ++i) {
            dot += mono[i] * mono[(i + shift) % mono.size()];
        }
        if (dot / energy > worst) {
            worst = dot / energy;
            worstLag = lag;
        }
    }
    EXPECT_LT(worst, 0.85) << "at a shift of " << worstLag << " s";
    std::printf("most alike at a shift of %.3f s: correlation %.2f\n", worstLag, worst);
}

} // namespace
