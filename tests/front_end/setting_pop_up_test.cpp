#include "front_end/global_variables.h"
#include "front_end/pop_up_fixture.h"
#include "front_end/setting_pop_up.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Engine::UiArt::MusicSwitch;
using Engine::UiArt::SoundSwitch;

class SettingPopUpTest : public Testing::FrontEndPopUpTest {
protected:
    void SetUp() override {
        FrontEndPopUpTest::SetUp();
        Enter(AddFrontEndScene("MainMenu"));
    }
    // The pop-up as its template has it; the switches start on the pictures of neither choice, so
    // only the start-up can make them show one.
    SettingPopUp& OpenSettings() {
        Engine::GameObject& root = Open([](Engine::GameObject& root, Engine::GameObject& panel) {
            auto& popUp = root.AddComponent<SettingPopUp>();
            popUp.SoundOn = SoundSwitch(true);
            popUp.SoundOff = SoundSwitch(false);
            popUp.MusicOn = MusicSwitch(true);
            popUp.MusicOff = MusicSwitch(false);
            popUp.soundButton = AddButton(panel, "SoundButton");
            popUp.musicButton = AddButton(panel, "MusicButton");
            popUp.okButton = AddButton(panel, "OkButton");
        });
        probe = root.GetComponent<Testing::DestroyProbe>();
        return *root.GetComponent<SettingPopUp>();
    }
    static std::string Stored(const char* key) { return Engine::Settings().GetString(key, "-"); }

    Engine::Ref<Testing::DestroyProbe> probe;
};

// What the pop-up shows and sets at its start for the stored choices; it never starts or stops
// the music itself.
struct StartCase {
    std::optional<std::string> sound, music; // nothing stored when empty
    bool soundOn, musicOn;
};

TEST_F(SettingPopUpTest, StartShowsTheStoredChoices) {
    const StartCase cases[] = {
        {std::nullopt, std::nullopt, true, true}, // first run: both "on"
        {"true", "true", true, true},
        {"false", "true", false, true},
        {"true", "false", true, false},
        {"True", "1", false, false}, // anything but "true" exactly is off
    };
    for (const StartCase& row : cases) {
        SCOPED_TRACE(row.sound.value_or("<none>") + " / " + row.music.value_or("<none>"));
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        if (row.sound) {
            Engine::Settings().SetString(SettingsKeys::Sound, *row.sound);
        }
        if (row.music) {
            Engine::Settings().SetString(SettingsKeys::Music, *row.music);
        }
        // The opposite of what the store says, to see the pop-up set the flags.
        Manager().IsSoundOn = !row.soundOn;
        Manager().IsMusicOn = !row.musicOn;
        ASSERT_TRUE(Manager().audioForMusic->isPlaying());

        SettingPopUp& popUp = OpenSettings();
        EXPECT_EQ(popUp.soundManager, SoundManager::Instance);
        EXPECT_EQ(Manager().IsSoundOn, row.soundOn);
        EXPECT_EQ(Manager().IsMusicOn, row.musicOn);
        ASSERT_TRUE(popUp.soundButtonImage);
        ASSERT_TRUE(popUp.musicButtonImage);
        EXPECT_EQ(popUp.soundButtonImage->sprite(), row.soundOn ? popUp.SoundOn : popUp.SoundOff);
        EXPECT_EQ(popUp.musicButtonImage->sprite(), row.musicOn ? popUp.MusicOn : popUp.MusicOff);
        EXPECT_TRUE(Manager().audioForMusic->isPlaying()) << "music left alone";
        Engine::Destroy(popUp.gameObject());
    }
}

TEST_F(SettingPopUpTest, SoundSwitchClicksBeforeItChanges) {
    Engine::Settings().SetString(SettingsKeys::Sound, "false");
    SettingPopUp& popUp = OpenSettings();
    ASSERT_EQ(popUp.soundButtonImage->sprite(), popUp.SoundOff);

    popUp.soundButton->Click(); // on: the click came while sound was still off
    EXPECT_EQ(EffectsPlaying(), 0);
    EXPECT_EQ(popUp.soundButtonImage->sprite(), popUp.SoundOn);
    EXPECT_TRUE(Manager().IsSoundOn);
    EXPECT_EQ(Stored(SettingsKeys::Sound), "true");

    popUp.soundButton->Click(); // off: the click still sounds
    EXPECT_EQ(EffectsPlaying(), 1);
    EXPECT_EQ(popUp.soundButtonImage->sprite(), popUp.SoundOff);
    EXPECT_FALSE(Manager().IsSoundOn);
    EXPECT_EQ(Stored(SettingsKeys::Sound), "false");
    EXPECT_EQ(Stored(SettingsKeys::Music), "-") << "the other switch untouched";
}

TEST_F(SettingPopUpTest, MusicSwitchStopsAndStartsTheMusicAtOnce) {
    SettingPopUp& popUp = OpenSettings();
    ASSERT_TRUE(Manager().audioForMusic->isPlaying());

    popUp.musicButton->Click();
    EXPECT_FALSE(Manager().audioForMusic->isPlaying());
    EXPECT_FALSE(Manager().IsMusicOn);
    EXPECT_EQ(popUp.musicButtonImage->sprite(), popUp.MusicOff);
    EXPECT_EQ(Stored(SettingsKeys::Music), "false");
    EXPECT_EQ(EffectsPlaying(), 1) << "the click";

    Seconds(0.5);
    popUp.musicButton->Click();
    EXPECT_TRUE(Manager().audioForMusic->isPlaying());
    EXPECT_TRUE(Manager().IsMusicOn);
    EXPECT_EQ(popUp.musicButtonImage->sprite(), popUp.MusicOn);
    EXPECT_EQ(Stored(SettingsKeys::Music), "true");
    EXPECT_TRUE(Manager().IsSoundOn) << "sound untouched";
}

TEST_F(SettingPopUpTest, OkClosesOnceThoughTappedTwice) {
    SettingPopUp& popUp = OpenSettings();
    auto* backdrop = popUp.gameObject().GetComponent<Engine::Image>();
    popUp.okButton->Click();
    EXPECT_EQ(EffectsPlaying(), 1);
    Seconds(0.2);
    EXPECT_EQ(backdrop->alpha(), 0.0f);
    popUp.okButton->Click(); // the panel is still shrinking
    Seconds(0.3);
    EXPECT_TRUE(probe.IsAbsent());
    Seconds(0.6);
    EXPECT_EQ(probe.Raw()->destroyed, 1);
}

TEST_F(SettingPopUpTest, OkStartsTheCloseBeforeTheClick) {
    // Without a tween system the close says so in the log, and without a clip the click does:
    // the order of the two lines is the order of the two steps.
    systems.Remove(Engine::RunSystems::kTweens);
    SettingPopUp& popUp = OpenSettings();
    Manager().buttonClick = nullptr;
    log.Clear();
    popUp.okButton->Click();
    int close = -1, sound = -1;
    for (int i = 0; i < static_cast<int>(log.Entries().size()); ++i) {
        const std::string& text = log.Entries()[static_cast<size_t>(i)].text;
        if (close < 0 && text.find("No tween system") != std::string::npos) {
            close = i;
        }
        if (sound < 0 && text.find("no clip to play") != std::string::npos) {
            sound = i;
        }
    }
    ASSERT_GE(close, 0);
    ASSERT_GE(sound, 0);
    EXPECT_LT(close, sound);
    Seconds(0.5);
    EXPECT_TRUE(probe.IsAbsent()) << "removed on time without the tweens";
}

TEST_F(SettingPopUpTest, WithoutASoundManagerTheSwitchesDoNothing) {
    Engine::Destroy(Manager().gameObject());
    SettingPopUp& popUp = OpenSettings();
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "SettingPopUp: there is no SoundManager; the switches do nothing"));
    popUp.soundButton->Click();
    popUp.musicButton->Click();
    EXPECT_EQ(Stored(SettingsKeys::Sound), "-");
    EXPECT_EQ(Stored(SettingsKeys::Music), "-");
    popUp.okButton->Click(); // still closes
    Seconds(0.5);
    EXPECT_TRUE(probe.IsAbsent());
}

} // namespace
