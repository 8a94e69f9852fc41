/*
 * Base for the audio tests: it opens the device before a test body runs, then closes it and
 * deletes the scratch folder afterwards. Tests build a sound as bytes, write it with WriteFile and
 * load the path it returns, so damaged files take the same route as good ones.
 */
#pragma once
// Silent output, a quiet log capture and a scratch folder for made-up sound files.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace audio_test {

// Low byte first: 44100 in 4 bytes comes out as 44 AC 00 00. Higher bytes that do not fit are
// dropped.
inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A mono 16-bit PCM WAV of a soft 440 Hz tone.
inline std::string ToneWav(double seconds, int rate = 22050) {
    auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    std::string wav = "RIFF";
    // The 36 counts what lies between this field and the samples: 4 for WAVE, 24 for the format
    // block, 8 for the data header. A 0.1 s tone at 22050 Hz has 2205 frames, so 4446 is written.
    PutLe(wav, 36 + frames * 2, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, static_cast<std::uint32_t>(rate), 4);
    PutLe(wav, static_cast<std::uint32_t>(rate * 2), 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        double s = 8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate);
        PutLe(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s))), 2);
    }
    return wav;
}

inline std::filesystem::path AssetsRoot() {
    const char* root = std::getenv("BRIMVALE_ASSETS");
    return root != nullptr ? std::filesystem::path(root) : std::filesystem::path();
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("brimvale_audio_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override {
        Engine::AudioDevice::Close();
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    std::string WriteFile(const std::string& name, std::string_view bytes) const {
        std::filesystem::path path = m_dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are out before
        // the caller opens the path.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        return path.string();
    }

    std::shared_ptr<Engine::AudioClip> Tone(double seconds) {
        return Engine::AudioClip::Load(
            WriteFile("tone_" + std::to_string(m_tones++) + ".wav", ToneWav(seconds)));
    }

    // Constructed before SetUp runs, so it also holds the line logged when the device opens.
    Engine::Log::Capture m_log;
    std::filesystem::path m_dir;
    int m_tones = 0;
};

} // namespace audio_test
