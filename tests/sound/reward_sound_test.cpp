// The reward clip answers every rewarded advert that pays out while its scene is loaded, also
// the ones the ad manager makes after each show, and none that was closed before paying.

#include "ads/ad_fixture.h"
#include "front_end/sound_manager.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/sound/sound_pieces.h"

#include <gtest/gtest.h>

namespace {

class RewardSoundTest : public Testing::AdManagerTest {
protected:
    RewardSoundTest() { Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent); }
    void TearDown() override {
        AdManagerTest::TearDown();
        Engine::AudioDevice::Close();
    }
    // Shows a rewarded advert and closes it `seconds` later (it pays out after one).
    void Watch(double seconds) {
        ASSERT_TRUE(RunUntil(
            [this] { return Ads().networkRewardedAd && Ads().networkRewardedAd->IsLoaded(); }));
        Ads().ShowRewardedVideo();
        ASSERT_TRUE(network.FullScreen());
        Seconds(seconds);
        ASSERT_TRUE(network.CloseFullScreen());
        Frames(2);
    }
    int Rewards() const {
        int count = 0;
        for (const Engine::Log::Entry& entry : log.Entries()) {
            count += entry.text.find("Sound event: reward at") != std::string::npos;
        }
        return count;
    }
    static int EffectsPlayed() { return SoundManager::Instance->audioForSound->playCount(); }
};

TEST_F(RewardSoundTest, EveryPaidOutRewardedAdvertPlaysTheRewardClipOnce) {
    LoadSplash([] {
        Scenes::CreateSoundManager();
        Scenes::AddRewardSound();
    });
    Configure();
    const int before = EffectsPlayed();
    Watch(1.1);
    EXPECT_EQ(Rewards(), 1);
    EXPECT_EQ(EffectsPlayed() - before, 1);
    Watch(1.1);
    EXPECT_EQ(Rewards(), 2) << "the advert made after the first show";
    Watch(0.5);
    EXPECT_EQ(Rewards(), 2) << "closed before it paid";
    EXPECT_EQ(EffectsPlayed() - before, 2);
}

} // namespace
