/*
 * Checks loading a clip decoded or streamed, what the log says when that fails, and how the device
 * opens, reopens and falls back to silence. A failed load must give null and an error that names
 * the path and a reason. The fixture's capture already holds the device's opening line when a test
 * body starts, so tests that count entries either include that line or clear the log first.
 */
#include "audio_fixture.h"

namespace {

using audio_test::AudioTest;
using audio_test::ToneWav;
using Engine::AudioClip;
using Engine::AudioDevice;
using Engine::Log::Level;

TEST_F(AudioTest, DecodedWavKnowsItsLengthAndName) {
    // Made at 22.05 kHz and converted to the output's 44.1 kHz on load: length survives.
    auto clip = AudioClip::Load(WriteFile("engine_hum.wav", ToneWav(0.75)));
    ASSERT_NE(clip, nullptr);
    // The length is not exact to begin with: 0.75 s at 22050 Hz is 16537.5 frames, rounded to
    // 16538.
    EXPECT_NEAR(clip->Length(), 0.75, 0.002);
    EXPECT_EQ(clip->Name(), "engine_hum");
    EXPECT_FALSE(clip->IsStreamed());
    EXPECT_EQ(m_log.Entries().size(), 1u); // only the device's own line
}

TEST_F(AudioTest, OggLoadsDecodedAndStreamed) {
    std::string path =
        (std::filesystem::path(BRIMVALE_AUDIO_TEST_DATA) / "tone_half_second.ogg").string();
    auto decoded = AudioClip::Load(path);
    auto streamed = AudioClip::LoadStream(path);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(streamed, nullptr);
    EXPECT_NEAR(decoded->Length(), 0.5, 0.005);
    EXPECT_NEAR(streamed->Length(), 0.5, 0.005);
    EXPECT_TRUE(streamed->IsStreamed());
}

struct BadFile {
    const char* what;
    const char* name;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadFile's namespace;
// without it a failure would not print the readable description.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.what;
}

class BadClipFile : public AudioTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadClipFile, LogsAnErrorAndGivesNoClip) {
    std::string path = WriteFile(GetParam().name, GetParam().bytes);
    for (bool streamed : {false, true}) {
        // Drops the device's opening line on the first pass and the previous load's error on the
        // second, so the single entry expected below belongs to this load.
        m_log.Clear();
        auto clip = streamed ? AudioClip::LoadStream(path) : AudioClip::Load(path);
        EXPECT_EQ(clip, nullptr) << GetParam().what;
        ASSERT_EQ(m_log.Entries().size(), 1u) << GetParam().what;
        EXPECT_EQ(m_log.Entries()[0].level, Level::Error);
        // A prefix check: rfind from position 0 can only match at the start. The reason after the
        // colon differs between files and is left open.
        EXPECT_EQ(m_log.Entries()[0].text.rfind("AudioClip: cannot load " + path + ": ", 0), 0u)
            << m_log.Entries()[0].text;
    }
}

// Contents with a zero byte inside are given an explicit length, since a string built from a bare
// literal would stop at that zero.
INSTANTIATE_TEST_SUITE_P(
    Damaged, BadClipFile,
    ::testing::Values(BadFile{"empty file", "empty.wav", ""},
                      BadFile{"random bytes", "noise.wav",
                              std::string("\x13\x37\xBE\xEF garbage \xFF\x00\x7F", 16)},
                      BadFile{"text named as a sound", "notes.ogg", "this is not a sound at all\n"},
                      // A real header cut off after the format block: no data chunk.
                      BadFile{"truncated header", "cut.wav", ToneWav(0.1).substr(0, 30)},
                      BadFile{"Ogg magic and nothing after", "stub.ogg",
                              std::string("OggS\0\x02", 6)}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores here, so "empty file" becomes
        // "empty_file". Descriptions must still differ after this, as test names have to be
        // unique.
        std::string name = info.param.what;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(AudioTest, MissingPathsAreErrorsNotCrashes) {
    std::string missing = (m_dir / "nowhere.wav").string();
    EXPECT_EQ(AudioClip::Load(missing), nullptr);
    EXPECT_TRUE(
        m_log.Contains(Level::Error, "AudioClip: cannot load " + missing + ": no such file"));

    // The scratch folder exists but is no regular file, so the reason differs from that of a
    // missing path.
    EXPECT_EQ(AudioClip::LoadStream(m_dir.string()), nullptr);
    EXPECT_TRUE(
        m_log.Contains(Level::Error, "AudioClip: cannot load " + m_dir.string() + ": not a file"));
}

TEST_F(AudioTest, NothingLoadsWhileTheDeviceIsClosed) {
    std::string path = WriteFile("tone.wav", ToneWav(0.2));
    // The file is sound and already written, so the closed device is the only cause left. TearDown
    // will call Close a second time.
    AudioDevice::Close();
    EXPECT_EQ(AudioClip::Load(path), nullptr);
    EXPECT_TRUE(m_log.Contains(Level::Error, "AudioClip: cannot load " + path +
                                                 ": the audio device is not open"));
}

TEST_F(AudioTest, SilentOpenSaysSoOnceAndReopeningIsANoOp) {
    EXPECT_EQ(AudioDevice::Output(), Engine::AudioOutput::Silent);
    // SetUp opened the device as silent; asking for Auto now succeeds without changing the output
    // or logging again.
    EXPECT_TRUE(AudioDevice::Open(AudioDevice::Mode::Auto));
    EXPECT_EQ(AudioDevice::Output(), Engine::AudioOutput::Silent);
    EXPECT_EQ(m_log.Count(Level::Info, "Audio: silent output"), 1);
    EXPECT_EQ(m_log.Entries().size(), 1u);
}

// No usable driver at all (as on a build machine without sound): silent output, one line.
TEST(AudioDeviceFallback, NoDeviceFallsBackToSilentOutput) {
    Engine::Log::Capture log;
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);
    // The result is kept so that the variable is unset before an ASSERT can leave the test and
    // pass the bogus driver on to later ones.
    bool opened = AudioDevice::Open(AudioDevice::Mode::Auto);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(opened);
    EXPECT_EQ(AudioDevice::Output(), Engine::AudioOutput::Silent);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, Level::Info);
    EXPECT_EQ(log.Entries()[0].text.rfind("Audio: no output device (", 0), 0u);
    EXPECT_NE(log.Entries()[0].text.find("), playing silently"), std::string::npos);
    AudioDevice::Close();
    EXPECT_EQ(AudioDevice::Output(), Engine::AudioOutput::None);
}

} // namespace
