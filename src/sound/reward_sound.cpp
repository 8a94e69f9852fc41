/*
 * Polls the ad manager for its current rewarded advert and subscribes to it, so that a payout is
 * logged and, given a sound manager, heard.
 */
#include "sound/reward_sound.h"

#include "ads/ad_manager.h"
#include "front_end/sound_manager.h"
#include "platform/ads/ad_network.h"
#include "sound/sound_event_log.h"

namespace Brimvale::Sound {

void RewardSound::Update() {
    AdManager* ads = AdManager::Instance.Get();
    Engine::Ads::RewardedAd* current = ads != nullptr ? ads->networkRewardedAd.get() : nullptr;
    // Without the comparison the handler would be added again every frame and one payout would
    // sound many times.
    if (current != nullptr && current != m_listened) {
        // Earlier adverts keep this subscription: one still showing pays out on it.
        current->OnUserEarnedReward.Add(this, &RewardSound::OnReward);
        m_listened = current;
    }
}

void RewardSound::OnDisable() {
    m_listened = nullptr;
}

void RewardSound::OnReward(Engine::Ads::RewardedAd&, const Engine::Ads::Reward&) {
    LogSoundEvent("reward");
    if (SoundManager* manager = SoundManager::Instance.Get()) {
        manager->PlaySound(manager->collectArrow);
    }
}

} // namespace Brimvale::Sound
