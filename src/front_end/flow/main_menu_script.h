#pragma once
// The main menu's six buttons: play (faded move to the scene after the menu), rate (the game's
// store page), share (a text with the store address through the share sheet), settings and
// back (a click flag, then an interstitial; the ad manager opens the settings or exit pop-up
// when the advert sequence closes) and the privacy policy. Every button but the policy link
// clicks.

#include "front_end/sound_manager.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <optional>
#include <string>

namespace Engine {
class GameObject;
}

// A request for the system's share sheet: only a text is set.
struct ShareRequest {
    std::string text;
    // Opens the share sheet (on desktop: the text goes to the clipboard). True when handed over.
    bool Share() const;
};

class MainMenuScript : public Engine::Behaviour {
public:
    // The shared text before the store address. Each \n is one line feed; the spaces around
    // them belong to the text.
    static constexpr const char* kShareText =
        "hey!, This cool and exciting game Brimvale game \n \n Download now!!! \n \n ";

    // Configured; the pop-ups are opened by the ad manager, so the code never reads them.
    Engine::Ref<Engine::GameObject> exitPanel;
    Engine::Ref<Engine::GameObject> settingPanel;

    // Button handlers.
    void OnPlayClick();
    void OnRateClick();
    void OnShareClick();
    void OnSettingsClick();
    void OnBackClick();
    void OnPolicyClick();

    // Takes the sound manager, makes the share request and asks for the banner.
    void Start() override;

    // The request the share button fills, for tools and tests (none before the first frame).
    const std::optional<ShareRequest>& LastShareRequest() const { return shareRequest; }

private:
    void PlayClick();
    void ShowInterstitial();

    std::optional<ShareRequest> shareRequest;
    Engine::Ref<SoundManager> soundManager;
};
