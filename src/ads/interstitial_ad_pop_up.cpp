/*
 * Puts the downloaded interstitial picture on screen and wires its two buttons: one opens the
 * advert's link, the other closes the pop-up and returns control to AdManager.
 */
#include "ads/interstitial_ad_pop_up.h"

#include "ads/ad_manager.h"
#include "ads/ad_picture.h"
#include "ads/api_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

void InterstitialAdPopUp::Start() {
    if (closeButton) {
        closeButton->onClick.AddListener(this, &InterstitialAdPopUp::OnCloseAdClicked);
    }
    if (openButton) {
        openButton->onClick.AddListener([] {
            if (APIManager* api = APIManager::Instance.Get()) {
                OpenAdAddress(api->interstitial_ads_url);
            }
        });
    }
    if (interstitialAdImage) {
        if (APIManager* api = APIManager::Instance.Get()) {
            interstitialAdImage->SetSprite(
                ToUiSprite(api->interstitialSprite, "InHouseInterstitial"));
        }
        interstitialAdImage->SetPreserveAspect(true);
    }
}

void InterstitialAdPopUp::OnCloseAdClicked() {
    OnCloseButtonClicked();
    // Runs after the close because the continuation may open another pop-up or reload the scene;
    // without it the interrupted action would not resume.
    if (AdManager* ads = AdManager::Instance.Get()) {
        ads->OnAdCloseEvents();
    }
}
