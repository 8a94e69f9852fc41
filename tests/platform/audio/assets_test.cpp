// The committed sounds: each is listed in its folder's README, loads, is in the format the tools
// make (mono 22.05 kHz 16-bit), starts and ends at rest, never clips, and music sits under the
// effects. A regenerated set that breaks any of this fails here.

#include "audio_fixture.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

using audio_test::AssetsRoot;
using audio_test::AudioTest;

struct Samples {
    std::vector<std::int16_t> data;
    int rate = 0;
    int channels = 0;
    SDL_AudioFormat format = 0;
    int Peak() const {
        int peak = 0;
        for (std::int16_t s : data) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        return peak;
    }
};

Samples ReadWav(const std::filesystem::path& path) {
    Samples samples;
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.string().c_str(), &wav, &buffer, &length) == nullptr) {
        ADD_FAILURE() << path << ": " << SDL_GetError();
        return samples;
    }
    samples.rate = wav.freq;
    samples.channels = wav.channels;
    samples.format = wav.format;
    samples.data.resize(length / 2);
    std::memcpy(samples.data.data(), buffer, samples.data.size() * 2);
    SDL_FreeWAV(buffer);
    return samples;
}

// The files a folder's README describes: every "`name.wav`" it mentions.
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

// How long each kind may run: effects are short, the music loop 8 to 16 s.
struct Folder {
    const char* name;
    double minSeconds;
    double maxSeconds;
};
constexpr Folder kSounds{"sounds", 0.02, 4.0};
constexpr Folder kMusic{"music", 8.0, 16.0 + 1e-6};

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
            auto clip = Engine::AudioClip::Load(path.string());
            ASSERT_NE(clip, nullptr);
            EXPECT_GE(clip->Length(), folder.minSeconds);
            EXPECT_LE(clip->Length(), folder.maxSeconds);

            Samples s = ReadWav(path);
            ASSERT_FALSE(s.data.empty());
            EXPECT_EQ(s.rate, 22050);
            EXPECT_EQ(s.channels, 1);
            EXPECT_EQ(s.format, AUDIO_S16LSB);
            // Below full scale: nothing was clipped on the way out.
            EXPECT_LT(s.Peak(), 32767);
            // Loud enough to be heard over the music: above -20 dBFS.
            EXPECT_GT(s.Peak(), 3276);
            if (std::string(folder.name) == "sounds") {
                // Effects start and end in silence (below -54 dBFS): no click.
                EXPECT_LE(std::abs(s.data.front()), 64);
                EXPECT_LE(std::abs(s.data.back()), 64);
            }
        }
    }
}

TEST_F(SoundAssets, MusicLoopsWithoutASeamAndSitsUnderTheEffects) {
    int quietestEffect = 32767;
    for (const std::string& name : Present(AssetsRoot() / "sounds")) {
        quietestEffect = std::min(quietestEffect, ReadWav(AssetsRoot() / "sounds" / name).Peak());
    }
    for (const std::string& name : Present(AssetsRoot() / "music")) {
        SCOPED_TRACE(name);
        Samples s = ReadWav(AssetsRoot() / "music" / name);
        ASSERT_GT(s.data.size(), 2u);
        EXPECT_LT(s.Peak(), quietestEffect);
        // The jump from the last sample back to the first is no bigger than a typical step
        // between neighbours: the wrap is as smooth as the music itself.
        double sum = 0.0;
        for (size_t i = 1; i < s.data.size(); ++i) {
            double step = s.data[i] - s.data[i - 1];
            sum += step * step;
        }
        double typicalStep = std::sqrt(sum / static_cast<double>(s.data.size() - 1));
        EXPECT_LT(std::abs(s.data.back() - s.data.front()), typicalStep);
    }
}

} // namespace
