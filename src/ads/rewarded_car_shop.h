#pragma once
// The car shop as the ad manager reaches it. A rewarded advert that paid out selects the car the
// player tapped in the shop of the loaded shop scene.
//
// The shop (ShopManager) derives from this and sets `instance` when it is created, so the
// game's `ShopManager::instance` is this very field. The shop lives above the adverts (it asks
// for rewarded adverts), so the adverts cannot name the shop's own class.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class RewardedCarShop : public Engine::Behaviour {
public:
    // The shop of the loaded shop scene; not cleared when the scene is left, so it tests
    // absent from then on.
    static inline Engine::Ref<RewardedCarShop> instance;

    // The reward of a rewarded advert was earned: the tapped car becomes the car in use.
    virtual void OnRewardedPlayerACar() = 0;
};
