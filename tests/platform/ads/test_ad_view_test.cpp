/*
 * Plays interstitial, rewarded and banner adverts over a small game scene and checks what the view
 * draws and which taps reach the game beneath. The constructor adds the test network to the
 * runtime and installs it; LoadGame then builds the scene and the view, and has to run before
 * anything reads the view pointer. Loaded takes an advert from request to ready by letting time
 * pass, and the tests give the view a frame after Show or Hide before they look at it.
 */
#include "platform/ads/test_ad_network.h"
#include "platform/ads/test_ad_view.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine::Ads;

class TestAdViewTest : public Testing::UiTest {
protected:
    // Loading ends within the 0.2 s that Loaded waits, and a 2 s reward is long enough to see the
    // countdown at two values.
    static TestAdNetwork::Options Fast() {
        TestAdNetwork::Options options;
        options.loadSeconds = 0.1;
        options.rewardSeconds = 2.0;
        return options;
    }
    TestAdViewTest() : network(Fast()) {
        runtime.AddSystem(network);
        SetNetwork(&network);
    }
    // The base tears down while the network is still installed; the network is then uninstalled
    // and taken out of the runtime before the fixture destroys it.
    void TearDown() override {
        UiTest::TearDown();
        SetNetwork(nullptr);
        runtime.RemoveSystem(network);
    }
    // A game screen with one button under the adverts, counting its clicks.
    void LoadGame() {
        LoadScene([this] {
            Engine::GameObject& canvas = MakeCanvas("Canvas");
            Engine::Button& button = MakeButton(canvas, "Play", {1080, 1920});
            button.onClick.AddListener([this] { ++gameClicks; });
        });
        view = &TestAdView::Install(network);
    }
    template <class Ad> std::shared_ptr<Ad> Loaded(std::shared_ptr<Ad> ad) {
        ad->LoadAd(AdRequest::Builder().Build());
        Seconds(0.2);
        // EXPECT rather than ASSERT: a failed ASSERT returns without a value, and this function
        // has to return one.
        EXPECT_TRUE(ad->IsLoaded());
        return ad;
    }
    glm::vec2 CloseCentre() const {
        return view->CloseButton()
            ->gameObject()
            .GetComponent<Engine::RectTransform>()
            ->GetScreenRect()
            .center();
    }

    TestAdNetwork network;
    TestAdView* view = nullptr;
    int gameClicks = 0;
};

TEST_F(TestAdViewTest, InterstitialCoversTheGameUntilItsCloseButtonIsTapped) {
    LoadGame();
    auto ad = Loaded(network.CreateInterstitial("unit-i"));
    EXPECT_FALSE(view->ShowsFullScreen());
    ad->Show();
    Frames(1);
    ASSERT_TRUE(view->ShowsFullScreen());
    EXPECT_EQ(view->CountdownText(), "");
    const glm::vec2 close = CloseCentre();
    EXPECT_GT(close.x, 270.0f); // top right corner
    EXPECT_GT(close.y, 480.0f);

    Tap({270.0f, 480.0f}); // the game beneath gets nothing while the advert is up
    EXPECT_EQ(gameClicks, 0);
    EXPECT_TRUE(network.FullScreen());

    Tap(close);
    EXPECT_FALSE(network.FullScreen());
    EXPECT_FALSE(view->ShowsFullScreen());
    Tap({270.0f, 480.0f});
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(TestAdViewTest, RewardedAdvertCountsDownThenSaysItPaid) {
    LoadGame();
    auto ad = Loaded(network.CreateRewarded("unit-r"));
    int rewards = 0;
    ad->OnUserEarnedReward.Add([&](RewardedAd&, const Reward&) { ++rewards; });
    ad->Show();
    Frames(1);
    EXPECT_EQ(view->CountdownText(), "Reward in 2 s");
    // The countdown rounds up: 1.2 s in, about 0.8 s is left and shows as 1. Another 1.0 s makes
    // 2.2 s, past the 2 s needed.
    Seconds(1.2);
    EXPECT_EQ(view->CountdownText(), "Reward in 1 s");
    Seconds(1.0);
    EXPECT_EQ(view->CountdownText(), "Reward earned");
    EXPECT_EQ(rewards, 1);
    Tap(CloseCentre());
    EXPECT_FALSE(view->ShowsFullScreen());
}

TEST_F(TestAdViewTest, BannersAreStripsOfTheNetworksHeightAtTheirEdge) {
    LoadGame();
    auto bottom = Loaded(network.CreateBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom));
    auto top = Loaded(network.CreateBanner("unit-t", AdSize::SmartBanner, AdPosition::Top));
    Frames(1);
    ASSERT_EQ(view->Banners().size(), 2u);
    const float height = TestAdNetwork::BannerHeight(540.0f, 960.0f);
    // The banners come in the order they were created, and screen y grows upwards: the bottom
    // strip starts at 0 and the top one ends at 960.
    const Engine::Rect low = view->Banners()[0]->GetScreenRect();
    EXPECT_FLOAT_EQ(low.y, 0.0f);
    EXPECT_FLOAT_EQ(low.width, 540.0f);
    EXPECT_FLOAT_EQ(low.height, height);
    const Engine::Rect high = view->Banners()[1]->GetScreenRect();
    EXPECT_FLOAT_EQ(high.yMax(), 960.0f);
    EXPECT_FLOAT_EQ(high.height, height);

    bottom->Hide();
    Frames(1);
    ASSERT_EQ(view->Banners().size(), 1u);
    EXPECT_FLOAT_EQ(view->Banners()[0]->GetScreenRect().yMax(), 960.0f);
}

TEST_F(TestAdViewTest, OneViewPerNetworkSurvivingScenesAndQuietOnceTheNetworkGoes) {
    LoadGame();
    EXPECT_EQ(&TestAdView::Install(network), view);
    LoadScene([] { MakeCanvas("Canvas"); }, "Next");
    EXPECT_EQ(&TestAdView::Install(network), view);
    // Getting the same address from Install does not rule out a second view in the scene; the
    // count does.
    EXPECT_EQ(Engine::FindObjectsOfType<TestAdView>().size(), 1u);

    auto ad = Loaded(network.CreateInterstitial("unit-i"));
    ad->Show();
    Frames(1);
    ASSERT_TRUE(view->ShowsFullScreen());
    SetNetwork(nullptr); // the view no longer touches a network that is not installed
    Frames(1);
    EXPECT_FALSE(view->ShowsFullScreen());
    SetNetwork(&network);
}

} // namespace
