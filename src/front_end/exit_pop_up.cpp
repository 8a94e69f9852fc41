#include "front_end/exit_pop_up.h"

#include "front_end/sound_manager.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace {

constexpr int kMainMenuBuildIndex = 1; // leaving the main menu leaves the game

void PlayClick() {
    // Without a sound manager the pop-up still works, silently.
    if (SoundManager::Instance) {
        SoundManager::Instance->PlaySound(SoundManager::Instance->buttonClick);
    }
}

} // namespace

void ExitPopUp::Start() {
    if (SoundManager::Instance.IsAbsent()) {
        Engine::Log::Error("ExitPopUp: there is no SoundManager; its buttons play no click");
    }
    if (okButton) {
        okButton->onClick.AddListener(this, &ExitPopUp::OnOkButtonClicked);
    } else {
        Engine::Log::Error("ExitPopUp: okButton is not set");
    }
    if (cancelButton) {
        const Engine::Ref<ExitPopUp> self(this);
        cancelButton->onClick.AddListener([self] {
            if (self.IsAbsent()) {
                return;
            }
            PlayClick();
            self->OnCloseButtonClicked();
        });
    } else {
        Engine::Log::Error("ExitPopUp: cancelButton is not set");
    }
}

void ExitPopUp::OnOkButtonClicked() {
    PlayClick();
    const int buildIndex = Engine::SceneManager::GetActiveScene().buildIndex();
    if (buildIndex == kMainMenuBuildIndex) {
        Engine::Application::Quit();
    } else {
        // The scene before this one in the build order; the runtime reports an index below 0.
        Engine::SceneManager::LoadSceneAsync(buildIndex - 1);
    }
    OnCloseButtonClicked();
}
