#pragma once
// The in-house interstitial, shown when a network interstitial is not ready: the configured
// picture, which opens the advertised page when tapped (the pop-up stays), and a close button
// that lets the interrupted action go on (the ad manager's continuation).

#include "front_end/pop_up.h"
#include "platform/core/ref.h"

namespace Engine {
class Button;
class Image;
} // namespace Engine

class InterstitialAdPopUp : public PopUp {
public:
    Engine::Ref<Engine::Button> openButton;
    Engine::Ref<Engine::Button> closeButton;
    Engine::Ref<Engine::Image> interstitialAdImage;

    void Start() override;

private:
    void OnCloseAdClicked();
};
