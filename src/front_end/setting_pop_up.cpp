#include "front_end/setting_pop_up.h"

#include "front_end/global_variables.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/storage/settings_store.h"

namespace {

// The picture a switch button shows: its state graphic, else the image on its object.
Engine::Ref<Engine::Image> SwitchImage(const Engine::Ref<Engine::Button>& button) {
    if (button.IsAbsent()) {
        return nullptr;
    }
    if (auto* image = dynamic_cast<Engine::Image*>(button->targetGraphic())) {
        return image;
    }
    return button->gameObject().GetComponent<Engine::Image>();
}

void Show(const Engine::Ref<Engine::Image>& image, const Engine::Sprite& sprite) {
    if (image) {
        image->SetSprite(sprite);
    }
}

bool Shows(const Engine::Ref<Engine::Image>& image, const Engine::Sprite& sprite) {
    return image && image->sprite() == sprite;
}

} // namespace

void SettingPopUp::Start() {
    // A template without a button is an authoring slip: the rest of the pop-up still works.
    if (soundButton) {
        soundButton->onClick.AddListener(this, &SettingPopUp::OnSoundButtonClicked);
    } else {
        Engine::Log::Error("SettingPopUp: soundButton is not set");
    }
    if (musicButton) {
        musicButton->onClick.AddListener(this, &SettingPopUp::OnMusicButtonClicked);
    } else {
        Engine::Log::Error("SettingPopUp: musicButton is not set");
    }
    if (okButton) {
        const Engine::Ref<SettingPopUp> self(this);
        okButton->onClick.AddListener([self] {
            if (self.IsAbsent()) {
                return;
            }
            // The close starts first; the click still sounds as the panel shrinks.
            self->OnCloseButtonClicked();
            if (self->soundManager) {
                self->soundManager->PlaySound(self->soundManager->buttonClick);
            }
        });
    } else {
        Engine::Log::Error("SettingPopUp: okButton is not set");
    }

    soundButtonImage = SwitchImage(soundButton);
    musicButtonImage = SwitchImage(musicButton);
    soundManager = SoundManager::Instance;
    if (soundManager.IsAbsent()) {
        // Nothing to switch: the buttons stay as they are rather than show a choice not kept.
        Engine::Log::Error("SettingPopUp: there is no SoundManager; the switches do nothing");
        return;
    }

    const Engine::SettingsStore& settings = Engine::Settings();
    if (settings.GetString(SettingsKeys::Sound, "true") == "true") {
        soundManager->IsSoundOn = true;
        Show(soundButtonImage, SoundOn);
    } else {
        soundManager->IsSoundOn = false;
        Show(soundButtonImage, SoundOff);
    }
    if (settings.GetString(SettingsKeys::Music, "true") == "true") {
        soundManager->IsMusicOn = true;
        Show(musicButtonImage, MusicOn);
    } else {
        soundManager->IsMusicOn = false;
        Show(musicButtonImage, MusicOff);
    }
}

void SettingPopUp::OnSoundButtonClicked() {
    if (soundManager.IsAbsent()) {
        return;
    }
    // Before the switch: turning sound off still clicks, turning it on does not.
    soundManager->PlaySound(soundManager->buttonClick);
    Show(soundButtonImage, Shows(soundButtonImage, SoundOn) ? SoundOff : SoundOn);
    if (soundManager->IsSoundOn) {
        soundManager->IsSoundOn = false;
        Engine::Settings().SetString(SettingsKeys::Sound, "false");
    } else {
        soundManager->IsSoundOn = true;
        Engine::Settings().SetString(SettingsKeys::Sound, "true");
    }
}

void SettingPopUp::OnMusicButtonClicked() {
    if (soundManager.IsAbsent()) {
        return;
    }
    soundManager->PlaySound(soundManager->buttonClick);
    Show(musicButtonImage, Shows(musicButtonImage, MusicOn) ? MusicOff : MusicOn);
    if (soundManager->IsMusicOn) {
        soundManager->IsMusicOn = false;
        Engine::Settings().SetString(SettingsKeys::Music, "false");
        soundManager->StopMusic();
    } else {
        soundManager->IsMusicOn = true;
        Engine::Settings().SetString(SettingsKeys::Music, "true");
        soundManager->PlayMusic();
    }
}
