/*
 * Turns a tap on a car button into a stored choice, with a rewarded advert in between. Awake
 * collects the buttons once, and a button's index then serves as its place in both picture lists
 * and as the number kept in the settings. ChooseCar only notes that index in carNo;
 * OnRewardedPlayerACar reads it when the payout comes, so another tap before then replaces the car
 * to be granted.
 */
#include "shop/shop_manager.h"

#include "ads/ad_manager.h"
#include "front_end/global_variables.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/run_statics.h"
#include "platform/core/scene.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

#include <string>

void ShopManager::Awake() {
    instance = Engine::Ref<RewardedCarShop>(this);
    if (BackButton) {
        BackButton->onClick.AddListener(this, &ShopManager::Back);
    }
    // Read before SetListeners, which compares each button's index with it to find the one to
    // mark; 0 when nothing is stored.
    curCar = Engine::Settings().GetInt(SettingsKeys::PlayerCar, 0);
    if (CarsGridRect) {
        for (Engine::Button* button : CarsGridRect->GetComponentsInChildren<Engine::Button>()) {
            cars.emplace_back(button);
        }
    }
    SetListeners();
}

void ShopManager::SetListeners() {
    for (int i = 0; i < static_cast<int>(cars.size()); ++i) {
        // The listener checks this reference so that a click after the shop is gone does nothing,
        // and copies i because the loop goes on changing it.
        Engine::Ref<ShopManager> self(this);
        cars[static_cast<size_t>(i)]->onClick.AddListener([self, i] {
            if (self) {
                self->ChooseCar(i);
            }
        });
        if (i == curCar) {
            ShowPicture(i, carsPicked);
        }
    }
}

void ShopManager::ChooseCar(int index) {
    carNo = index;
    if (AdManager::Instance) {
        AdManager::Instance->ShowRewardedVideo();
    } else {
        Engine::Log::Error("ShopManager: no AdManager for the rewarded advert");
    }
}

void ShopManager::Back() {
    Engine::Log::Info("Back");
    Engine::SceneManager::LoadScene(kLevelSceneName);
}

void ShopManager::OnRewardedPlayerACar() {
    if (IsDestroyed()) {
        return;
    }
    // A stored car without a button (an older or damaged settings file) has no picture to take
    // back; the new choice still goes through.
    if (curCar >= 0 && curCar < static_cast<int>(cars.size())) {
        ShowPicture(curCar, carsNoPicked);
    }
    // Stored whether or not the picture can be shown. Unmarking before marking matters when the
    // car in use is tapped again: with curCar and carNo both 2, button 2 ends up picked.
    Engine::Settings().SetInt(SettingsKeys::PlayerCar, carNo);
    ShowPicture(carNo, carsPicked);
    curCar = carNo;
}

bool ShopManager::ShowPicture(int index, const std::vector<Engine::TexturePtr>& pictures) {
    if (index < 0 || index >= static_cast<int>(cars.size()) || !cars[static_cast<size_t>(index)]) {
        Engine::Log::Error("ShopManager: no car button " + std::to_string(index));
        return false;
    }
    if (index >= static_cast<int>(pictures.size())) {
        Engine::Log::Error("ShopManager: no picture for car " + std::to_string(index));
        return false;
    }
    auto* image = cars[static_cast<size_t>(index)]->gameObject().GetComponent<Engine::RawImage>();
    if (image == nullptr) {
        Engine::Log::Error("ShopManager: car button " + std::to_string(index) +
                           " has no raw image");
        return false;
    }
    image->SetTexture(pictures[static_cast<size_t>(index)]);
    return true;
}

namespace {
// A new runtime starts without the last run's shop (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun =
    Engine::RunStatics::Register([] { RewardedCarShop::instance.Reset(); });
} // namespace
