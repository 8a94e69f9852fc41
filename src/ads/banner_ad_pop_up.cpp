/*
 * Shows the banner picture as it stood when the pop-up started, and looks up the configuration
 * manager again at each tap, so the link opened is the current one.
 */
#include "ads/banner_ad_pop_up.h"

#include "ads/ad_picture.h"
#include "ads/api_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

void BannerAdPopUp::Start() {
    if (openButton) {
        openButton->onClick.AddListener([] {
            if (APIManager* api = APIManager::Instance.Get()) {
                OpenAdAddress(api->banner_ads_url);
            }
        });
    }
    if (bannerAdImage) {
        if (APIManager* api = APIManager::Instance.Get()) {
            bannerAdImage->SetSprite(ToUiSprite(api->bannerSprite, "InHouseBanner"));
        }
        bannerAdImage->SetPreserveAspect(true);
    }
}
