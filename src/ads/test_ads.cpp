#include "ads/test_ads.h"

#include "ads/ad_manager.h"
#include "platform/core/log.h"

namespace {
// The panel only makes sense beside an ad manager; a scene without one is an authoring slip.
AdManager* Ads() {
    AdManager* ads = AdManager::Instance.Get();
    if (ads == nullptr) {
        Engine::Log::Error("TestAds: no AdManager in the game");
    }
    return ads;
}
constexpr float kBannerHeight = 100.0f; // canvas units, as the ad manager's own fallback
} // namespace

void TestAds::LoadInterstitial() {
    if (AdManager* ads = Ads()) {
        ads->RequestInterstitial();
    }
}

void TestAds::ShowInterstitial() {
    if (AdManager* ads = Ads()) {
        ads->ShowInterstitial();
    }
}

void TestAds::ShowInterstitialCustom() {
    if (AdManager* ads = Ads()) {
        ads->OpenPopUp(AdManager::NameOf(AdManager::PopUpType::InterstitialAdPopUp));
    }
}

void TestAds::ShowBanner() {
    if (AdManager* ads = Ads()) {
        ads->ShowBanner();
    }
}

void TestAds::HideBanner() {
    if (AdManager* ads = Ads()) {
        ads->HideBanner();
    }
}

void TestAds::ShowBannerCustom() {
    if (AdManager* ads = Ads()) {
        ads->OpenPopUp(AdManager::NameOf(AdManager::PopUpType::BannerAdPopUp),
                       AdManager::NameOf(AdManager::CustomAdPosition::Bottom), kBannerHeight);
    }
}

void TestAds::HideBannerCustom() {
    if (AdManager* ads = Ads()) {
        ads->HideCustomBanner();
    }
}
