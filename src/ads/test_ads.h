#pragma once
// The advert test panel: each operation, bound to a button of the panel, drives the ad manager
// or the pop-up presenter by hand. Nothing in the game calls them.

#include "platform/core/behaviour.h"

class TestAds : public Engine::Behaviour {
public:
    void LoadInterstitial();
    void ShowInterstitial();
    void ShowInterstitialCustom();
    void ShowBanner();
    void HideBanner();
    void ShowBannerCustom();
    void HideBannerCustom();
};
