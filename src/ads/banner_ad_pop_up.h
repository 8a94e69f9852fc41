#pragma once
// The in-house banner: the configured banner picture as a strip; a tap opens the advertised
// page. It has no close button: HideCustomBanner (every HideBanner, so every faded scene change)
// removes it, by its root's tag "BannerAdPopUp".

#include "front_end/pop_up.h"
#include "platform/core/ref.h"

namespace Engine {
class Button;
class Image;
} // namespace Engine

class BannerAdPopUp : public PopUp {
public:
    Engine::Ref<Engine::Button> openButton; // covers the banner
    Engine::Ref<Engine::Image> bannerAdImage;

    void Start() override;
};
