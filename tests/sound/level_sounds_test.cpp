// The level as it sounds: its events through the sound manager (and not with the sound switch
// off), the sirens through the chase, the engine hum with the car's speed, the chase music cue.

#include "front_end/sound_manager.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics_fixture.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/level/level_scene.h"
#include "scenes/level/pit_maker.h"
#include "sound/engine_hum.h"
#include "sound/level_event_sounds.h"
#include "sound/police_sirens.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::DestructingTrail;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Sound::EngineHum;
using Brimvale::Sound::PoliceSirens;

class LevelSoundsTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        Engine::SetSettingsStore(nullptr);
        level = AddScene(Scenes::kLevelSceneName, [] {
            Scenes::CreateSoundManager();
            Scenes::BuildLevel();
        });
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Engine::SetSettingsStore(nullptr);
        Engine::AudioDevice::Close();
    }
    void Load() {
        runtime.LoadSceneNow(level);
        Frames(2);
    }

    static LevelManager& Manager() { return *Engine::FindObjectOfType<LevelManager>(); }
    static SoundManager& Sounds() { return *SoundManager::Instance; }
    static int EffectsPlayed() { return Sounds().audioForSound->playCount(); }
    int Logged(const std::string& event) const {
        int count = 0;
        for (const Engine::Log::Entry& entry : log.Entries()) {
            count += entry.text.find("Sound event: " + event + " at") != std::string::npos;
        }
        return count;
    }

    // A closed loop round the first police car, announced by the trail as it makes one.
    static void CloseALoopUnderAPoliceCar() {
        Testing::CutPitAround(
            Engine::GameObject::FindGameObjectsWithTag("Cop").front()->transform().position(), 9.0f,
            [](Brimvale::Core::GamePlay::BlackHole& hole, const std::vector<glm::vec2>& ring) {
                Engine::FindObjectOfType<DestructingTrail>()->OnBlackHoleMake.Raise(hole, ring);
            });
    }

    int level = -1;
};

// Every event is logged at once; its clip plays only while the sound switch is on. A car falls
// into the pit once (one whoosh however long it falls); the win chimes on the frame it shows.
TEST_F(LevelSoundsTest, EachEventIsLoggedAndPlaysItsClipOnlyWithTheSoundSwitchOn) {
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        log.Clear();
        Load();
        Sounds().IsSoundOn = soundOn;
        const int before = EffectsPlayed();
        CloseALoopUnderAPoliceCar();
        EXPECT_EQ(Logged("loop closed"), 1);
        EXPECT_EQ(Logged("pit opened"), 1);
        EXPECT_EQ(EffectsPlayed() - before, soundOn ? 2 : 0) << "the sweep and the rumble";
        Seconds(2.0);
        EXPECT_EQ(Logged("car swallowed"), 1) << "once per car";
        EXPECT_EQ(EffectsPlayed() - before, soundOn ? 3 : 0);
        Manager().WinLose(true, 0);
        Frames(1);
        EXPECT_EQ(Logged("win panel"), 1);
        EXPECT_EQ(EffectsPlayed() - before, soundOn ? 4 : 0);
        Frames(5);
        EXPECT_EQ(Logged("win panel"), 1) << "once";
    }
}

TEST_F(LevelSoundsTest, ALossIsLoggedAndTheCarBlastIsTheOnlySoundOfIt) {
    Load();
    const int before = EffectsPlayed();
    Manager().WinLose(false, 2);
    Frames(1);
    EXPECT_EQ(Logged("loss"), 1);
    EXPECT_EQ(Logged("win panel"), 0);
    EXPECT_EQ(EffectsPlayed() - before, 1);
}

// The sirens wait for the start tap, then every police car sounds its own loop; a car that is
// gone falls silent, the sound switch mutes the rest, and the end fades them out.
TEST_F(LevelSoundsTest, SirensSoundFromTheStartTapUntilTheEnd) {
    Load();
    const PoliceSirens& sirens = *Engine::FindObjectOfType<PoliceSirens>();
    const int police = Scenes::LevelValues{}.policeCount;
    ASSERT_NE(sirens.VoiceOf(police - 1), nullptr);
    EXPECT_EQ(sirens.VoiceOf(police), nullptr);
    EXPECT_FALSE(sirens.VoiceOf(0)->IsPlaying()) << "before the start";

    Manager().StartClick->Click();
    Frames(1);
    for (int i = 0; i < police; ++i) {
        EXPECT_TRUE(sirens.VoiceOf(i)->IsPlaying()) << i;
        EXPECT_TRUE(sirens.VoiceOf(i)->IsLooping()) << i;
        EXPECT_GE(sirens.VoiceOf(i)->Volume(), sirens.farVolume - 1e-6f) << i;
        EXPECT_LE(sirens.VoiceOf(i)->Volume(), sirens.nearVolume + 1e-6f) << i;
    }
    EXPECT_NE(sirens.VoiceOf(0)->Clip(), sirens.VoiceOf(1)->Clip()) << "each car its own";

    Engine::Destroy(*Engine::GameObject::FindGameObjectsWithTag("Cop").front());
    Sounds().IsSoundOn = false;
    Frames(1);
    EXPECT_FALSE(sirens.VoiceOf(0)->IsPlaying()) << "its car is gone";
    EXPECT_TRUE(sirens.VoiceOf(1)->IsPlaying());
    EXPECT_TRUE(sirens.VoiceOf(1)->IsMuted());

    Sounds().IsSoundOn = true;
    Manager().WinLose(false, 2);
    Frames(1);
    EXPECT_FALSE(sirens.VoiceOf(1)->IsMuted());
    EXPECT_LT(sirens.VoiceOf(1)->Volume(), sirens.VolumeAt(0.0f));
    Seconds(sirens.fadeSeconds + 0.1);
    EXPECT_FALSE(sirens.VoiceOf(1)->IsPlaying()) << "faded out";
}

// Nearer is louder, between the floor and the top; the screen's side is the pan's, swapped
// behind the camera.
TEST(PoliceSirenMix, LoudnessFollowsDistanceAndPanFollowsTheScreenSide) {
    const PoliceSirens sirens;
    EXPECT_FLOAT_EQ(sirens.VolumeAt(0.0f), sirens.nearVolume);
    EXPECT_FLOAT_EQ(sirens.VolumeAt(sirens.nearDistance), sirens.nearVolume);
    EXPECT_FLOAT_EQ(sirens.VolumeAt(sirens.farDistance * 3.0f), sirens.farVolume);
    EXPECT_GT(sirens.VolumeAt(30.0f), sirens.VolumeAt(60.0f));

    struct Case {
        const char* where;
        float viewportX;
        float depth;
        float pan;
    };
    const float edge = sirens.panWidth;
    for (const Case& c : {Case{"centre", 0.5f, 20.0f, 0.0f}, Case{"left edge", 0.0f, 20.0f, -edge},
                          Case{"right quarter", 0.75f, 20.0f, edge * 0.5f},
                          Case{"far off the right", 3.0f, 20.0f, edge},
                          Case{"behind, seen right", 0.9f, -5.0f, -edge * 0.8f}}) {
        EXPECT_NEAR(sirens.PanAt(c.viewportX, c.depth), c.pan, 1e-5f) << c.where;
    }
}

// The hum plays from the scene's first frame at its resting pitch, climbs as the car gathers
// speed after the start, and goes quiet with the sound switch.
TEST_F(LevelSoundsTest, TheEngineHumRisesWithTheCarsSpeed) {
    Load();
    const EngineHum& hum = *Engine::FindObjectOfType<EngineHum>();
    ASSERT_TRUE(hum.voice().IsPlaying());
    EXPECT_TRUE(hum.voice().IsLooping());
    EXPECT_NEAR(hum.voice().Pitch(), hum.idlePitch, 0.05f);
    Manager().StartClick->Click();
    Seconds(3.0);
    EXPECT_GT(hum.voice().Pitch(), hum.idlePitch + 0.5f * (hum.topPitch - hum.idlePitch));
    EXPECT_GT(hum.voice().Volume(), hum.idleVolume);
    EXPECT_FALSE(hum.voice().IsMuted());
    Sounds().IsSoundOn = false;
    Frames(1);
    EXPECT_TRUE(hum.voice().IsMuted());
}

// The level puts the chase on the music source; a reload keeps it running where it was.
// The level is built again for every attempt: its effects are decoded once for the output and
// shared by every load, and decoded again only for a new opening of the output.
TEST_F(LevelSoundsTest, EffectsAreDecodedOnceForTheOutputAndAgainForANewOne) {
    Load();
    const std::shared_ptr<Engine::AudioClip> hum = Engine::FindObjectOfType<EngineHum>()->clip;
    ASSERT_NE(hum, nullptr);
    Load();
    EXPECT_EQ(Engine::FindObjectOfType<EngineHum>()->clip, hum);

    Engine::AudioDevice::Close();
    ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
    Load();
    const std::shared_ptr<Engine::AudioClip> again = Engine::FindObjectOfType<EngineHum>()->clip;
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, hum);
    EXPECT_TRUE(again->IsCurrent());
    EXPECT_FALSE(hum->IsCurrent());
}

TEST_F(LevelSoundsTest, TheLevelPlaysTheChaseMusicAndAReloadDoesNotRestartIt) {
    Load();
    Engine::AudioSource& music = *Sounds().audioForMusic;
    ASSERT_NE(music.clip, nullptr);
    EXPECT_EQ(music.clip->Name(), "chase_music");
    EXPECT_TRUE(music.isPlaying());
    Engine::AudioDevice::Advance(5.0);
    Load();
    EXPECT_NEAR(music.voice().Time(), 5.0, 1e-6) << "not started again";
}

} // namespace
