/*
 * Checks how a voice plays, pauses, stops and mixes clips by stepping the audio device's time by
 * hand, then looking at the voice, the device's play count and SDL_mixer's own state. Tests move
 * time with Advance, or through an AudioClock fed with frame times, so positions can be compared
 * closely without waiting. A voice has one main play, which a new Play replaces, and one-shots
 * that overlap it and each other; many expected counts turn on that difference. The fixture
 * supplies a one-second clip, and refused plays are checked through the captured log.
 */
#include "audio_fixture.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_voice.h"

#include <SDL_mixer.h>

namespace {

using audio_test::AudioTest;
using Engine::AudioClip;
using Engine::AudioDevice;
using Engine::AudioVoice;
using Engine::Log::Level;

// Clips are a little longer or shorter than their nominal length after resampling; steps stay
// clear of the ends by this much.
constexpr double kSlack = 0.01;

class VoiceTest : public AudioTest {
protected:
    // The base set-up runs before the clip is made, because a clip plays only on the audio device
    // it was loaded for. If the tone cannot be made, the fatal assert keeps the test body from
    // running.
    void SetUp() override {
        AudioTest::SetUp();
        m_second = Tone(1.0);
        ASSERT_NE(m_second, nullptr);
    }
    std::shared_ptr<AudioClip> m_second;
};

TEST_F(VoiceTest, OneShotPlayEndsAfterTheClipLength) {
    AudioVoice voice;
    EXPECT_FALSE(voice.IsPlaying());
    voice.Play(m_second);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(voice.Clip(), m_second);

    AudioDevice::Advance(0.6);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.Time(), 0.6, 1e-9);
    // 0.6 + 0.39 puts the voice at 0.99 s, just inside the clip. The next step of 0.02 takes it to
    // 1.01 s, past the end whichever way resampling shifted the length.
    AudioDevice::Advance(0.4 - kSlack);
    EXPECT_TRUE(voice.IsPlaying());
    AudioDevice::Advance(2 * kSlack);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.Time(), 0.0);
    EXPECT_EQ(AudioDevice::PlayCount(), 0);
    EXPECT_EQ(voice.Clip(), m_second); // still set, ready to play again
}

TEST_F(VoiceTest, LoopWrapsAndNeverEnds) {
    AudioVoice voice;
    voice.Play(m_second, true);
    EXPECT_TRUE(voice.IsLooping());
    for (int frame = 0; frame < 125; ++frame) {
        AudioDevice::Advance(0.02); // 2.5 s in frames
    }
    EXPECT_TRUE(voice.IsPlaying());
    // 125 steps of 0.02 make 2.5 s: two full loops and about 0.5 s. The real length is used
    // because its small error counts twice here, and the tolerance leaves room for rounding summed
    // over the steps.
    EXPECT_NEAR(voice.Time(), 2.5 - 2 * m_second->Length(), 1e-6);
    AudioDevice::Advance(1000.0); // one huge step, as after a long stall
    EXPECT_TRUE(voice.IsPlaying());
    // Only the range is checked, since where 1000 s lands in the loop depends on the exact length.
    EXPECT_GE(voice.Time(), 0.0);
    EXPECT_LT(voice.Time(), m_second->Length());
}

TEST_F(VoiceTest, PauseHoldsTimeAndResumeCarriesOn) {
    AudioVoice voice;
    voice.Play(m_second);
    AudioDevice::Advance(0.5);
    voice.Pause();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.IsPaused());
    // Given -1, SDL_mixer returns how many channels are paused, so this checks the mixer and not
    // just the voice's own state.
    EXPECT_EQ(Mix_Paused(-1), 1);

    AudioDevice::Advance(5.0);
    EXPECT_TRUE(voice.IsPaused());
    EXPECT_NEAR(voice.Time(), 0.5, 1e-9);

    voice.Resume();
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(Mix_Paused(-1), 0);
    // The 5 s spent paused do not count: 0.5 + 0.49 = 0.99 s is still inside the clip, and the
    // next 0.02 s ends it.
    AudioDevice::Advance(0.5 - kSlack);
    EXPECT_TRUE(voice.IsPlaying());
    AudioDevice::Advance(2 * kSlack);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_FALSE(voice.IsPaused());
}

TEST_F(VoiceTest, StopEndsTheMainPlayAndEveryOneShot) {
    AudioVoice voice;
    voice.Play(m_second, true);
    voice.PlayOneShot(m_second);
    voice.PlayOneShot(m_second);
    EXPECT_EQ(voice.PlayCount(), 3);
    EXPECT_EQ(Mix_Playing(-1), 3);
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.PlayCount(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(VoiceTest, OneShotsOverlapAndLeaveTheMainPlayAlone) {
    auto half = Tone(0.5);
    AudioVoice voice;
    voice.PlayOneShot(half);
    AudioDevice::Advance(0.1);
    voice.PlayOneShot(half); // quick succession: the first one is not cut off
    EXPECT_EQ(voice.PlayCount(), 2);
    EXPECT_FALSE(voice.IsPlaying()); // one-shots are not the main play

    voice.Play(m_second);
    voice.Play(m_second); // a new main play replaces the old, one-shots go on
    EXPECT_EQ(voice.PlayCount(), 3);

    // The one-shots started at 0 and 0.1 s. This step reaches 0.51 s, past the first one's end at
    // 0.5; the next reaches 0.61 s, past the second one's end at 0.6. The main play began at 0.1 s
    // and still has about half its length left.
    AudioDevice::Advance(0.4 + kSlack);
    EXPECT_EQ(voice.PlayCount(), 2); // the first one-shot has run out
    AudioDevice::Advance(0.1);
    EXPECT_EQ(voice.PlayCount(), 1);
    EXPECT_TRUE(voice.IsPlaying());
}

TEST_F(VoiceTest, VolumeAndMuteReachPlaysAlreadySounding) {
    AudioVoice voice;
    // Play's volume becomes the voice's own, while PlayOneShot's is a factor on top of it.
    // MIX_MAX_VOLUME is 128, so the main play gets 0.5 * 128 = 64 and the one-shot 0.5 * 0.5 * 128
    // = 32. Raising the voice to 1.0 doubles both.
    voice.Play(m_second, true, 0.5f);
    voice.PlayOneShot(m_second, 0.5f);
    auto volumes = [] {
        std::vector<int> levels;
        for (int channel = 0; channel < AudioDevice::kChannelCount; ++channel) {
            if (Mix_Playing(channel) != 0) {
                // A volume of -1 reads the level without changing it.
                levels.push_back(Mix_Volume(channel, -1));
            }
        }
        // Sorted so that the result does not depend on which channel each play was given.
        std::sort(levels.begin(), levels.end());
        return levels;
    };
    EXPECT_EQ(volumes(), (std::vector<int>{32, 64}));
    voice.SetVolume(1.0f);
    EXPECT_EQ(volumes(), (std::vector<int>{64, MIX_MAX_VOLUME}));

    voice.SetMute(true);
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0}));
    voice.PlayOneShot(m_second); // muted from its first sample
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0, 0}));
    voice.SetMute(false);
    EXPECT_EQ(volumes(), (std::vector<int>{64, MIX_MAX_VOLUME, MIX_MAX_VOLUME}));

    // Muted plays keep time.
    voice.SetMute(true);
    // Both one-shots run out while muted; only the looping main play is left.
    AudioDevice::Advance(m_second->Length() + kSlack);
    EXPECT_EQ(voice.PlayCount(), 1);
    EXPECT_TRUE(voice.IsPlaying());
}

TEST_F(VoiceTest, VolumeIsClampedToZeroToOne) {
    struct Case {
        float given;
        float kept;
    };
    // NaN becomes silence, not full volume, while infinity is clamped like any other value above
    // 1.
    const Case cases[] = {
        {0.25f, 0.25f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f},
    };
    AudioVoice voice;
    for (const Case& c : cases) {
        voice.SetVolume(c.given);
        EXPECT_EQ(voice.Volume(), c.kept) << c.given;
    }
}

TEST_F(VoiceTest, CopyTakesSettingsButStartsSilent) {
    AudioVoice original;
    original.SetMute(true);
    original.Play(m_second, true, 0.3f);
    AudioVoice copy(original);
    EXPECT_FLOAT_EQ(copy.Volume(), 0.3f);
    EXPECT_TRUE(copy.IsMuted());
    EXPECT_FALSE(copy.IsPlaying());
    EXPECT_EQ(copy.PlayCount(), 0);
    copy.Stop(); // its own plays only
    EXPECT_TRUE(original.IsPlaying());
}

TEST_F(VoiceTest, DestroyingAVoiceStopsWhatItPlays) {
    {
        AudioVoice voice;
        voice.Play(m_second, true);
        voice.PlayOneShot(m_second);
        EXPECT_EQ(AudioDevice::PlayCount(), 2);
    }
    EXPECT_EQ(AudioDevice::PlayCount(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(VoiceTest, ClipsOutliveTheirOwnersWhilePlaying) {
    AudioVoice voice;
    voice.PlayOneShot(Tone(0.5));
    EXPECT_EQ(voice.PlayCount(), 1); // the only reference is the play's own
    AudioDevice::Advance(0.5 + kSlack);
    EXPECT_EQ(voice.PlayCount(), 0);
}

TEST_F(VoiceTest, OldestOneShotGivesWayWhenEveryChannelIsBusy) {
    AudioVoice music;
    music.Play(m_second, true);
    AudioVoice effects;
    auto half = Tone(0.5);
    // The music holds one channel, so the one-shots have kChannelCount - 1 to share and the last
    // five requests must each push one out. The tiny step between them gives every one-shot a
    // distinct age.
    for (int i = 0; i < AudioDevice::kChannelCount + 4; ++i) {
        effects.PlayOneShot(i == 0 ? half : m_second);
        AudioDevice::Advance(0.001);
    }
    EXPECT_EQ(AudioDevice::PlayCount(), AudioDevice::kChannelCount);
    EXPECT_TRUE(music.IsPlaying());
    // The short one started first and went first: every remaining one-shot is a long one.
    AudioDevice::Advance(0.5);
    // Had the half-second clip survived, it would have ended by now and the count would be one
    // lower.
    EXPECT_EQ(AudioDevice::PlayCount(), AudioDevice::kChannelCount);
}

TEST_F(VoiceTest, StreamedClipsShareTheOneMusicStream) {
    auto menu = AudioClip::LoadStream(
        audio_test::AudioTest::WriteFile("menu.wav", audio_test::ToneWav(2.0)));
    auto level = AudioClip::LoadStream(WriteFile("level.wav", audio_test::ToneWav(2.0)));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_NEAR(menu->Length(), 2.0, 0.002);

    AudioVoice first;
    AudioVoice second;
    first.Play(menu, true, 0.5f);
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    first.Pause();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    first.Resume();
    EXPECT_EQ(Mix_PausedMusic(), 0);

    // Starting the second stream ends the first voice's play, even though that one was looping.
    second.Play(level);
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    AudioDevice::Advance(2.0 + kSlack);
    EXPECT_FALSE(second.IsPlaying());

    first.PlayOneShot(menu);
    EXPECT_TRUE(
        m_log.Contains(Level::Error, "AudioVoice: menu is streamed and cannot play as a one-shot"));
    EXPECT_EQ(first.PlayCount(), 0);
}

TEST_F(VoiceTest, UnplayableClipsAreLoggedAndPlayNothing) {
    AudioVoice voice;
    voice.Play(m_second, true);
    voice.Play(nullptr); // as after a failed load: the old main play stops too
    EXPECT_TRUE(m_log.Contains(Level::Error, "AudioVoice: no clip to play"));
    EXPECT_FALSE(voice.IsPlaying());
    voice.PlayOneShot(nullptr);
    EXPECT_EQ(m_log.Count(Level::Error, "AudioVoice: no clip to play"), 2);

    // A clip decoded for an output since closed would play in the wrong format.
    std::string name = m_second->Name();
    AudioDevice::Close();
    voice.Play(m_second);
    EXPECT_TRUE(m_log.Contains(Level::Error, "AudioVoice: cannot play " + name +
                                                 ": the audio device is not open"));
    ASSERT_TRUE(AudioDevice::Open(AudioDevice::Mode::Silent));
    // Opening a device again does not make the old clip usable: it still belongs to the closed
    // one.
    voice.PlayOneShot(m_second);
    EXPECT_TRUE(
        m_log.Contains(Level::Error, "AudioVoice: cannot play " + name +
                                         ": it was loaded for an audio device since closed"));
    EXPECT_EQ(voice.PlayCount(), 0);
}

TEST_F(VoiceTest, AnEmptyClipEndsAtOnceWithoutError) {
    auto empty = AudioClip::Load(WriteFile("empty.wav", audio_test::ToneWav(0.0)));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0.0);
    // Cleared after loading, so that the final check sees only what the two plays log.
    m_log.Clear();
    AudioVoice voice;
    // Looping is the harder case: a clip of zero length has no position to wrap to, so it must end
    // and not repeat for ever.
    voice.Play(empty, true);
    voice.PlayOneShot(empty);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.PlayCount(), 0);
    EXPECT_TRUE(m_log.Entries().empty());
}

TEST_F(VoiceTest, BadStepsMoveNothing) {
    AudioVoice voice;
    voice.Play(m_second);
    // NaN fails every ordered comparison and infinity passes a plain "greater than zero" check, so
    // each needs its own case.
    for (double step : {-1.0, 0.0, std::nan(""), static_cast<double>(INFINITY)}) {
        AudioDevice::Advance(step);
    }
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(voice.Time(), 0.0);
}

TEST_F(VoiceTest, ClockFollowsUnscaledFrameTime) {
    Engine::AudioClock clock;
    AudioVoice voice;
    voice.Play(m_second);
    clock.ReadInput(10.0); // the first frame only sets the start
    EXPECT_EQ(voice.Time(), 0.0);
    clock.ReadInput(10.25);
    EXPECT_NEAR(voice.Time(), 0.25, 1e-9);
    // The step back from 10.25 adds nothing and 3.0 becomes the new base. The next frame adds 3.5
    // - 3.0 = 0.5, which gives 0.25 + 0.5 = 0.75.
    clock.ReadInput(3.0); // the clock was reset: start again from here
    clock.ReadInput(3.5);
    EXPECT_NEAR(voice.Time(), 0.75, 1e-9);
    clock.ReadInput(4.5);
    EXPECT_FALSE(voice.IsPlaying());
}

} // namespace
