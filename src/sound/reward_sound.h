#pragma once
// The reward clip of the sound manager (`collectArrow`) when a rewarded advert pays out while
// its scene is loaded. The ad manager makes a new rewarded advert after every show, so the
// advert listened to is followed every frame.

#include "platform/core/behaviour.h"

namespace Engine::Ads {
class RewardedAd;
struct Reward;
} // namespace Engine::Ads

namespace Brimvale::Sound {

class RewardSound : public Engine::Behaviour {
public:
    void Update() override;
    void OnDisable() override;

private:
    void OnReward(Engine::Ads::RewardedAd& ad, const Engine::Ads::Reward& reward);

    Engine::Ads::RewardedAd* m_listened = nullptr;
};

} // namespace Brimvale::Sound
