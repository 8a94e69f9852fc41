/*
 * Handles the main menu's buttons by passing each tap on to the scene fader, the system or the ad
 * manager. Start takes the sound manager and asks for the banner; the handlers then use that
 * reference for their click. Settings and back open nothing themselves: they leave a flag in
 * GlobalVariables and ask for an interstitial.
 */
#include "front_end/flow/main_menu_script.h"

#include "ads/ad_manager.h"
#include "front_end/flow/scene_fader.h"
#include "front_end/global_variables.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/os/os.h"

namespace {
constexpr float kTransitionSeconds = 1.0f;
} // namespace

bool ShareRequest::Share() const {
    return Engine::Os::Share(text);
}

void MainMenuScript::Start() {
    // Taken once, here: a tap handled before this runs finds the reference empty and makes no
    // sound.
    soundManager = SoundManager::Instance;
    shareRequest = ShareRequest{};
    if (AdManager::Instance) {
        AdManager::Instance->ShowBanner();
    } else {
        Engine::Log::Error("MainMenuScript: no AdManager to show the banner");
    }
}

void MainMenuScript::PlayClick() {
    if (soundManager) {
        soundManager->PlaySound(soundManager->buttonClick);
    }
}

void MainMenuScript::ShowInterstitial() {
    if (AdManager::Instance) {
        AdManager::Instance->ShowInterstitial();
    } else {
        Engine::Log::Error("MainMenuScript: no AdManager for the interstitial");
    }
}

void MainMenuScript::OnPlayClick() {
    PlayClick();
    // With no name given, the fader goes by build index: from the menu at index 1 it loads index
    // 2.
    SceneFader::PlayTransition(kTransitionSeconds, std::nullopt,
                               Engine::SceneManager::GetActiveScene().buildIndex() + 1);
}

void MainMenuScript::OnRateClick() {
    PlayClick();
    Engine::Os::OpenUrl(GlobalVariables::appURL);
}

void MainMenuScript::OnShareClick() {
    PlayClick();
    if (!shareRequest) {
        shareRequest = ShareRequest{}; // a click before the first frame
    }
    // Assigned, not appended, so repeated taps share the same text instead of a growing one.
    shareRequest->text = std::string(kShareText) + GlobalVariables::appURL;
    shareRequest->Share();
}

void MainMenuScript::OnSettingsClick() {
    PlayClick();
    // Set before the advert is asked for, so the flag is already there whenever the advert
    // sequence closes, even within the call.
    GlobalVariables::isSettingButtonClicked = true;
    ShowInterstitial();
}

void MainMenuScript::OnBackClick() {
    PlayClick();
    GlobalVariables::isBackButtonClicked = true;
    ShowInterstitial();
}

void MainMenuScript::OnPolicyClick() {
    Engine::Os::OpenUrl(GlobalVariables::policyUrl);
}
