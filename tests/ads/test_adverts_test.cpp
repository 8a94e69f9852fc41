/*
 * Runs the ad manager with the test network's adverts drawn on screen and the sound manager
 * playing, steered by the TestAds panel. It covers what an advert does to music and game time, and
 * how network banners and in-house ones are hidden separately or together.
 */
#include "ad_fixture.h"
#include "ads/test_ads.h"
#include "front_end/sound_manager.h"
#include "platform/ads/test_ad_view.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_device.h"
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>

namespace {

class TestAdvertsTest : public Testing::AdManagerTest {
protected:
    void SetUp() override {
        // Silent mode lets voices play and pause without sound hardware. The clock system added
        // next moves playback on with the frames, and the in-memory store keeps saved settings
        // from leaking between tests.
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        systems.Add({.parts = Engine::RunSystems::kAudioClock});
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        music = Engine::AudioClip::Load(Engine::Assets::Path("music/menu_music.ogg"));
    }
    void TearDown() override {
        // The scene and its audio sources go first, while the device they play on is still open.
        AdManagerTest::TearDown();
        Engine::AudioDevice::Close();
    }
    // The splash with the sound manager and the test panel, as the sandbox has them.
    void LoadWithPanel() {
        LoadSplash([this] {
            auto& object = Engine::GameObject::Create("SoundManager");
            auto& source = object.AddComponent<Engine::AudioSource>();
            source.clip = music;
            source.loop = true;
            auto& sound = object.AddComponent<SoundManager>();
            // Two sources on one object: the music source has the looping clip, the other is left
            // for effects.
            sound.audioForMusic = source;
            sound.audioForSound = object.AddComponent<Engine::AudioSource>();
            panel = &Engine::GameObject::Create("TestAds").AddComponent<TestAds>();
        });
        Configure();
        Seconds(0.2); // the document's adverts loaded
    }
    const Engine::AudioVoice& Music() const {
        return SoundManager::Instance->audioForMusic->voice();
    }

    std::shared_ptr<Engine::AudioClip> music;
    TestAds* panel = nullptr;
};

TEST_F(TestAdvertsTest, FullScreenAdvertIsDrawnPausesTheMusicAndClosesByItsButton) {
    LoadWithPanel();
    ASSERT_TRUE(Music().IsPlaying());
    auto* view = Engine::FindObjectOfType<Engine::Ads::TestAdView>();
    ASSERT_NE(view, nullptr); // the ad manager put the test network on screen

    // Makes the settings pop-up the step that follows the advert.
    GlobalVariables::isSettingButtonClicked = true;
    panel->ShowInterstitial();
    Frames(1);
    ASSERT_TRUE(view->ShowsFullScreen());
    EXPECT_TRUE(Music().IsPaused());
    // Game time stands still under a full-screen advert; closing it must bring the scale back to
    // 1.
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);

    Tap(view->CloseButton()
            ->gameObject()
            .GetComponent<Engine::RectTransform>()
            ->GetScreenRect()
            .center());
    Frames(1);
    EXPECT_FALSE(view->ShowsFullScreen());
    EXPECT_TRUE(Music().IsPlaying());
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(CountOpen("SettingPopUp"), 1); // the continuation ran after the close
}

TEST_F(TestAdvertsTest, MusicSwitchedOffStaysOffAcrossAnAdvert) {
    LoadWithPanel();
    // Closing an advert resumes music that the advert paused, and must not start music the player
    // had switched off.
    SoundManager::Instance->StopMusic();
    Ads().ShowRewardedVideo();
    Frames(1);
    ASSERT_TRUE(network.FullScreen());
    network.CloseFullScreen();
    Frames(2);
    EXPECT_FALSE(Music().IsPlaying());
}

TEST_F(TestAdvertsTest, PanelButtonsDriveTheAdManagerAndThePresenter) {
    LoadWithPanel();
    // Drops the calls made while loading, so the count of 1 below belongs to the panel's button.
    network.ClearCalls();
    panel->LoadInterstitial();
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), 1);

    panel->ShowBanner();
    Seconds(0.2);
    EXPECT_EQ(network.VisibleBanners().size(), 1u);
    panel->ShowBannerCustom();
    ASSERT_EQ(CountOpen("BannerAdPopUp"), 1);
    EXPECT_EQ(FindOpen("BannerAdPopUp")->GetComponent<Engine::RectTransform>()->offsetMax(),
              glm::vec2(0.0f, 100.0f));
    // Removes the in-house banner alone.
    panel->HideBannerCustom();
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);
    EXPECT_EQ(network.VisibleBanners().size(), 1u); // the network's banner is not custom
    // Opened again so that both kinds are showing, because HideBanner has to remove the two
    // together.
    panel->ShowBannerCustom();
    panel->HideBanner();
    EXPECT_TRUE(network.VisibleBanners().empty());
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);

    panel->ShowInterstitialCustom();
    EXPECT_EQ(CountOpen("InterstitialAdPopUp"), 1);
    Seconds(0.2);
    panel->ShowInterstitial();
    EXPECT_TRUE(network.FullScreen());
}

// Loads the panel on its own: the button must log one error and return, not fail on the missing
// manager.
TEST_F(TestAdvertsTest, PanelWithoutAnAdManagerSaysSo) {
    LoadScene([] { Engine::GameObject::Create("TestAds").AddComponent<TestAds>(); });
    Engine::FindObjectOfType<TestAds>()->ShowBanner();
    EXPECT_EQ(Testing::ErrorsContaining(log, "TestAds: no AdManager"), 1);
}

} // namespace
