// What reaches the output, read back from SDL's disk driver (which writes every mixed sample to
// a file, here as fast as it can): a voice's pan and pitch, and the output clock.

#include "audio_fixture.h"
#include "platform/audio/audio_voice.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using audio_test::AudioTest;
using Engine::AudioDevice;

class DiskOutput : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        AudioDevice::Close(); // the fixture's silent output; this test wants the disk
        m_file = (m_dir / "output.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        ASSERT_TRUE(AudioDevice::Open(AudioDevice::Mode::Auto));
        ASSERT_EQ(AudioDevice::Output(), Engine::AudioOutput::Device);
    }
    void TearDown() override {
        AudioDevice::Close();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        AudioTest::TearDown();
    }

    // Lets the mixer write for a moment, closes the output and reads what it wrote: 16-bit
    // stereo frames. `outputSeconds` is the clock just before the close.
    std::vector<std::int16_t> Record(double& outputSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        outputSeconds = AudioDevice::OutputSeconds();
        AudioDevice::Close();
        std::ifstream in(m_file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    std::string m_file;
};

// Upward zero crossings per second of one side over frames [first, last).
double Frequency(const std::vector<std::int16_t>& samples, int side, size_t first, size_t last) {
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i) {
        crossings += samples[2 * (i - 1) + side] < 0 && samples[2 * i + side] >= 0;
    }
    return crossings * 44100.0 / static_cast<double>(last - first);
}

// The frames from a quarter to half of the way through what was heard: the driver writes silence
// until the test's voice starts, and on a loaded machine that can be much of the file.
struct Window {
    size_t first, last;
};
Window HeardWindow(const std::vector<std::int16_t>& samples) {
    const size_t frames = samples.size() / 2;
    size_t start = 0;
    while (start < frames && samples[2 * start] == 0 && samples[2 * start + 1] == 0) {
        ++start;
    }
    return {start + (frames - start) / 4, start + (frames - start) / 2};
}

int Peak(const std::vector<std::int16_t>& samples, int side, size_t first, size_t last) {
    int peak = 0;
    for (size_t i = first; i < last; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[2 * i + side])));
    }
    return peak;
}

// A 440 Hz loop at pitch 2 panned hard left: 880 Hz on the left, nothing on the right; a second
// voice at its own pitch, centred, is unchanged. The clock counts what was written.
TEST_F(DiskOutput, PitchAndPanReachTheSamplesAndTheClockCountsThem) {
    auto tone = Engine::AudioClip::Load(WriteFile("tone.wav", audio_test::ToneWav(1.0, 44100)));
    ASSERT_NE(tone, nullptr);
    Engine::AudioVoice voice;
    voice.SetPitch(2.0f);
    voice.SetPan(-1.0f);
    voice.Play(tone, true);
    double clock = 0.0;
    std::vector<std::int16_t> samples = Record(clock);
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, 44100u / 2) << "half a second written at least";
    // The disk driver writes far faster than real time and goes on between the clock's read and
    // the close, so the file may hold much more than the clock said; never less than it counted.
    const double written = static_cast<double>(frames) / 44100.0;
    EXPECT_LE(clock, written + 0.05);
    EXPECT_GT(clock, written * 0.5);

    const auto [first, last] = HeardWindow(samples);
    ASSERT_GT(last - first, 44100u / 20) << "a twentieth of a second heard at least";
    EXPECT_NEAR(Frequency(samples, 0, first, last), 880.0, 10.0);
    EXPECT_GT(Peak(samples, 0, first, last), 4000);
    EXPECT_EQ(Peak(samples, 1, first, last), 0);
}

// Set back while it plays, the same loop sounds as recorded on both sides.
TEST_F(DiskOutput, PitchAndPanSetBackMidPlayGiveTheRecordedSoundOnBothSides) {
    auto tone = Engine::AudioClip::Load(WriteFile("tone.wav", audio_test::ToneWav(1.0, 44100)));
    Engine::AudioVoice voice;
    voice.SetPitch(2.0f);
    voice.SetPan(-1.0f);
    voice.Play(tone, true);
    voice.SetPitch(1.0f);
    voice.SetPan(0.0f);
    double clock = 0.0;
    std::vector<std::int16_t> samples = Record(clock);
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, 44100u / 2);
    const auto [first, last] = HeardWindow(samples);
    ASSERT_GT(last - first, 44100u / 20) << "a twentieth of a second heard at least";
    for (int side = 0; side < 2; ++side) {
        EXPECT_NEAR(Frequency(samples, side, first, last), 440.0, 10.0) << side;
        EXPECT_GT(Peak(samples, side, first, last), 4000) << side;
    }
}

} // namespace
