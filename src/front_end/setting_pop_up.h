#pragma once
// The settings pop-up: a sound switch, a music switch and an OK button that closes it. The
// choices go straight into the sound manager's flags and the settings store; the pictures on the
// switches show them.

#include "front_end/pop_up.h"
#include "front_end/sound_manager.h"
#include "platform/core/ref.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

class SettingPopUp : public PopUp {
public:
    // Set by the template.
    Engine::Ref<Engine::Button> soundButton;
    Engine::Ref<Engine::Button> musicButton;
    Engine::Ref<Engine::Button> okButton;
    // Taken from the switch buttons before the first frame.
    Engine::Ref<Engine::Image> soundButtonImage;
    Engine::Ref<Engine::Image> musicButtonImage;
    // Set by the template.
    Engine::Sprite SoundOn;
    Engine::Sprite SoundOff;
    Engine::Sprite MusicOn;
    Engine::Sprite MusicOff;
    // SoundManager::Instance, taken before the first frame.
    Engine::Ref<SoundManager> soundManager;

    // Wires the buttons and shows the stored choices (music is neither started nor stopped).
    void Start() override;

private:
    void OnSoundButtonClicked();
    void OnMusicButtonClicked();
};
