/*
 * Runs the sound manager on the silent audio output and checks how the stored switches govern
 * music and effects. SetUp only registers the scene; the manager is built when Start loads it, so
 * a test must write its settings before Start. Afterwards the tests reach the manager through
 * SoundManager::Instance and read the play count of the effects source to see whether a sound was
 * started.
 */
#include "fixture/engine_fixture.h"
#include "front_end/global_variables.h"
#include "front_end/sound_manager.h"
#include "platform/audio/audio_device.h"
#include "platform/core/assets.h"
#include "platform/run/run_systems.h"
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>

namespace {

// Takes the bare name: "button_click" loads sounds/button_click.ogg.
std::shared_ptr<Engine::AudioClip> Clip(const std::string& name) {
    return Engine::AudioClip::Load(Engine::Assets::Path("sounds/" + name + ".ogg"));
}

class SoundManagerTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        music = Engine::AudioClip::Load(Engine::Assets::Path("music/menu_music.ogg"));
        click = Clip("button_click");
        siren = Clip("police_siren_wail");
        // The only scene registered here, so it has build index 0, which both Start and the reload
        // test load.
        AddScene("menu", [this] { Build(); });
    }
    void TearDown() override {
        // The device is closed last, so it is still open while the base fixture tears down.
        EngineTest::TearDown();
        Engine::AudioDevice::Close();
    }
    // The scene's sound manager object, as the scenes author it.
    void Build() {
        auto& object = Engine::GameObject::Create("SoundManager");
        auto& musicSource = object.AddComponent<Engine::AudioSource>();
        musicSource.clip = music;
        musicSource.loop = true;
        auto& manager = object.AddComponent<SoundManager>();
        manager.audioForMusic = musicSource;
        manager.audioForSound = object.AddComponent<Engine::AudioSource>();
        manager.buttonClick = click;
        manager.policeCarSound = {siren, Clip("police_siren_yelp")};
    }
    void Start() {
        runtime.LoadSceneNow(0);
        Frames(1);
    }
    // Dereferences the instance unchecked, so call it only after Start.
    SoundManager& Manager() { return *SoundManager::Instance; }

    // Sounds keep time with the manual clock.
    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kAudioClock}};
    std::shared_ptr<Engine::AudioClip> music, click, siren;
};

TEST_F(SoundManagerTest, FirstLaunchPlaysMusicAndEffects) {
    Start();
    EXPECT_TRUE(Manager().IsSoundOn);
    EXPECT_TRUE(Manager().IsMusicOn);
    EXPECT_TRUE(Manager().audioForMusic->isPlaying());
    Manager().OnClickPlayButtonSound();
    Manager().OnClickPlayButtonSound(); // effects overlap instead of cutting each other off
    EXPECT_EQ(Manager().audioForSound->playCount(), 2);
}

TEST_F(SoundManagerTest, StoredSwitchesAreReadWithExactComparison) {
    Engine::Settings().SetString(SettingsKeys::Music, "false");
    Engine::Settings().SetString(SettingsKeys::Sound, "True"); // not "true": off
    Start();
    EXPECT_FALSE(Manager().IsMusicOn);
    EXPECT_FALSE(Manager().audioForMusic->isPlaying());
    EXPECT_FALSE(Manager().IsSoundOn);
    Manager().PlayPoliceSiren();
    // Siren and plain sound go through the same effects source, so one count of 0 covers both
    // calls.
    Manager().PlaySound(click);
    EXPECT_EQ(Manager().audioForSound->playCount(), 0);
}

// The sound key stays unset and so defaults to on; only the music switch is off, and it must not
// silence the effects source.
TEST_F(SoundManagerTest, MusicOffStillPlaysEffects) {
    Engine::Settings().SetString(SettingsKeys::Music, "false");
    Start();
    Manager().PlayPoliceSiren();
    EXPECT_EQ(Manager().audioForSound->playCount(), 1);
}

TEST_F(SoundManagerTest, SecondManagerRemovesItselfAndMusicKeepsPlaying) {
    Start();
    // Held across the reload, so that the surviving instance can be compared with the one from the
    // first load.
    Engine::Ref<SoundManager> first = SoundManager::Instance;
    Seconds(1.0);
    // About one second of music has played by now. A restart during the reload would put the
    // position back near zero, below this value, even though isPlaying would still be true.
    const double playedBefore = first->audioForMusic->voice().Time();
    Engine::SceneManager::LoadScene(0); // the reloaded scene holds another one
    Frames(1);
    EXPECT_EQ(SoundManager::Instance, first);
    EXPECT_EQ(Engine::FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_TRUE(first->audioForMusic->isPlaying());
    EXPECT_GT(first->audioForMusic->voice().Time(), playedBefore); // not restarted
}

TEST_F(SoundManagerTest, SirenDrawsFromTheSharedGeneratorAndNeedsOne) {
    Start();
    // An empty list leaves no siren to pick, so the call has to end in the logged error rather
    // than index into the list.
    Manager().policeCarSound.clear();
    Manager().PlayPoliceSiren();
    EXPECT_TRUE(
        log.Contains(Engine::Log::Level::Error, "SoundManager has no police siren to play"));
}

} // namespace
