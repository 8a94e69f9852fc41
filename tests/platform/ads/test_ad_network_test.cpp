/*
 * Runs a scripted advert network inside the frame loop and compares the events it raises with the
 * expected sequence. The usual path is to create an advert, watch it, load it, wait a little over
 * a second and then show it. State such as the time scale and the visible adverts changes inside
 * the call, while events reach the handlers in a later frame. A full-screen advert holds game time
 * at zero until it is closed or destroyed; a banner does not. Further tests cover who keeps an
 * advert alive, calls from other threads and which network the game reaches.
 */
#include "fixture/engine_fixture.h"
#include "platform/ads/test_ad_network.h"

#include <thread>

namespace {

using namespace Engine::Ads;

// The network in the frame loop, plus a record of every event in the order handlers saw it.
class TestAdNetworkTest : public Testing::EngineTest {
protected:
    // Frames drive the network only while it is registered, so without this no load would end.
    TestAdNetworkTest() { runtime.AddSystem(network); }
    // Runs before the members are destroyed, so the runtime does not keep a reference to a dead
    // network.
    ~TestAdNetworkTest() override { runtime.RemoveSystem(network); }

    // Writes each event as the advert's name plus what happened. The handlers hold a copy of the
    // name but write into the fixture's list, so that list has to be alive whenever an event is
    // delivered.
    template <class Ad> void Watch(Ad& ad, const std::string& name) {
        ad.OnAdLoaded.Add(
            [this, name](Ad&, const EventArgs&) { events.push_back(name + " loaded"); });
        ad.OnAdFailedToLoad.Add([this, name](Ad&, const AdErrorEventArgs& args) {
            events.push_back(name + " failed to load: " + args.error.message);
        });
        // Decided at compile time: for a banner the full-screen handlers are not compiled at all.
        if constexpr (!std::is_same_v<Ad, BannerView>) {
            ad.OnAdOpening.Add(
                [this, name](Ad&, const EventArgs&) { events.push_back(name + " opening"); });
            ad.OnAdFailedToShow.Add([this, name](Ad&, const AdErrorEventArgs& args) {
                events.push_back(name + " failed to show: " + args.error.message);
            });
            ad.OnAdClosed.Add(
                [this, name](Ad&, const EventArgs&) { events.push_back(name + " closed"); });
        }
        // The reward event is likewise attached for rewarded adverts alone.
        if constexpr (std::is_same_v<Ad, RewardedAd>) {
            ad.OnUserEarnedReward.Add([this, name](Ad&, const Reward& reward) {
                EXPECT_GT(reward.amount, 0.0);
                events.push_back(name + " rewarded");
            });
        }
    }
    // Whole frames of 0.02 s of real time.
    void Wait(double seconds) { Seconds(seconds); }

    TestAdNetwork network;
    std::vector<std::string> events;
};

TEST_F(TestAdNetworkTest, LoadEndsAfterTheDelayOnRealTimeAndInTheFrameLoop) {
    auto ad = network.CreateInterstitial("unit-i");
    Watch(*ad, "i");
    Engine::Time::SetTimeScale(0.0f); // a paused game still gets its adverts
    ad->LoadAd(AdRequest::Builder().Build());
    EXPECT_TRUE(events.empty()); // never inside the call
    // 48 frames of 0.02 s; three more bring the total to 1.02 s. The load therefore has to end
    // between the two, and the other tests wait 1.1 s to be past it.
    Wait(0.96);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(events.empty());
    Wait(0.06);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(events, std::vector<std::string>{"i loaded"});
    // Calls are recorded as they are made, in order, with the kind and unit id.
    EXPECT_EQ(network.Calls(), (std::vector<std::string>{"Create Interstitial unit-i",
                                                         "LoadAd Interstitial unit-i"}));
}

TEST_F(TestAdNetworkTest, ScriptedLoadFailuresComeInOrderThenTheDefault) {
    auto ad = network.CreateRewarded("unit-r");
    Watch(*ad, "r");
    // Results are queued for each kind separately. The first rewarded load takes this failure, and
    // the second finds its queue empty and gets the default, a success.
    network.QueueLoadResult(AdKind::Rewarded, false, "No fill");
    network.QueueLoadResult(AdKind::Interstitial, false, "other kind"); // not consumed here
    for (int attempt = 0; attempt < 2; ++attempt) {
        ad->LoadAd(AdRequest());
        Wait(1.1);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"r failed to load: No fill", "r loaded"}));

    // No message is given here, yet the failure below carries the text "No fill".
    network.SetDefaultLoadResult(AdKind::Banner, false);
    auto banner = network.CreateBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    auto unnamed = network.CreateInterstitial(""); // an absent unit from the configuration
    Watch(*banner, "b");
    Watch(*unnamed, "none");
    events.clear();
    banner->LoadAd(AdRequest());
    unnamed->LoadAd(AdRequest());
    Wait(1.1);
    // The interstitial failure queued above is still unused, yet the invalid request is what gets
    // reported, so that check decides first.
    EXPECT_EQ(events,
              (std::vector<std::string>{"b failed to load: No fill",
                                        "none failed to load: Invalid request: empty ad unit id"}));
    // A banner whose load failed must not appear.
    EXPECT_TRUE(network.VisibleBanners().empty());
}

TEST_F(TestAdNetworkTest, InterstitialHoldsTimeAndMusicUntilClosedAndShowsOnce) {
    std::vector<bool> music;
    // Called with true when the advert takes over and with false when it is gone.
    network.SetMusicPauseHandler([&music](bool paused) { music.push_back(paused); });
    auto ad = network.CreateInterstitial("unit-i");
    Watch(*ad, "i");
    ad->LoadAd(AdRequest());
    Wait(1.1);
    // Something other than 1, so that restoring the earlier scale can be told from resetting it to
    // 1.
    Engine::Time::SetTimeScale(0.5f);
    ad->Show();
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(music, std::vector<bool>{true});
    // Showing uses up the loaded advert at once, before it is closed.
    EXPECT_FALSE(ad->IsLoaded());
    ASSERT_TRUE(network.FullScreen().has_value());
    EXPECT_EQ(network.FullScreen()->kind, AdKind::Interstitial);
    const double before = Engine::Time::time();
    Wait(30.0); // stays until closed; game time stands still
    EXPECT_EQ(Engine::Time::time(), before);
    EXPECT_EQ(events, (std::vector<std::string>{"i loaded", "i opening"}));

    // Returns true as there was an advert to close; the second call further down finds none and
    // returns false.
    EXPECT_TRUE(network.CloseFullScreen());
    EXPECT_EQ(Engine::Time::timeScale(), 0.5f); // as it was before the advert
    EXPECT_EQ(music, (std::vector<bool>{true, false}));
    EXPECT_FALSE(network.FullScreen().has_value());
    EXPECT_EQ(events.back(), "i opening"); // the closed event waits for the frame loop
    Frames(1);
    EXPECT_EQ(events.back(), "i closed");
    EXPECT_FALSE(network.CloseFullScreen());

    // A new LoadAd would be needed first. The refusal also arrives as an event in the next frame.
    ad->Show(); // used up
    Frames(1);
    EXPECT_EQ(events.back(), "i failed to show: Ad is not loaded");
    EXPECT_FALSE(network.FullScreen().has_value());
}

// The reward is due after 5 s on screen. Closing at 4.9 s gives none and at 5.1 s gives it; the
// network's own close after 6 s comes late enough, after 2 s too early.
TEST_F(TestAdNetworkTest, RewardedPaysOutOnlyWhenTheCountdownEnds) {
    struct Case {
        const char* name;
        double closeAfter; // seconds on screen before close is pressed
        double autoClose;  // the network's own close, negative: none
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"closed early", 4.9, -1.0, {"r opening", "r closed"}},
        {"watched", 5.1, -1.0, {"r opening", "r rewarded", "r closed"}},
        {"closes itself", 60.0, 6.0, {"r opening", "r rewarded", "r closed"}},
        {"closes itself early", 60.0, 2.0, {"r opening", "r closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestAdNetwork::Options options;
        options.autoCloseSeconds = c.autoClose;
        // Options are passed at construction, so each case gets its own network. It is taken off
        // the runtime at the end of the loop body, before it is destroyed.
        TestAdNetwork own(options);
        runtime.AddSystem(own);
        events.clear();
        auto ad = own.CreateRewarded("unit-r");
        Watch(*ad, "r");
        ad->LoadAd(AdRequest());
        Wait(1.1);
        // Drops the loaded event, so the list starts with what showing brings.
        events.clear();
        ad->Show();
        Wait(c.closeAfter);
        // Where the advert has already closed itself there is nothing left to close, and the call
        // adds no second closed event.
        own.CloseFullScreen();
        Frames(1);
        EXPECT_EQ(events, c.expected);
        // Holds for all cases: the scale comes back whether or not a reward was earned.
        EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
        runtime.RemoveSystem(own);
    }
}

TEST_F(TestAdNetworkTest, CountdownShowsWhatIsLeft) {
    auto ad = network.CreateRewarded("unit-r");
    ad->LoadAd(AdRequest());
    Wait(1.1);
    ad->Show();
    Wait(2.0);
    ASSERT_TRUE(network.FullScreen().has_value());
    // 5 s less the 2 s waited, give or take about a frame.
    EXPECT_NEAR(network.FullScreen()->rewardSecondsLeft, 3.0, 0.03);
    EXPECT_FALSE(network.FullScreen()->rewardEarned);
    // 5.1 s in total, just past the countdown. The advert is still on screen with the reward
    // earned, and the time left stops at exactly 0.
    Wait(3.1);
    EXPECT_TRUE(network.FullScreen()->rewardEarned);
    EXPECT_EQ(network.FullScreen()->rewardSecondsLeft, 0.0);
}

TEST_F(TestAdNetworkTest, OneFullScreenAdvertAtATimeAndScriptedShowFailures) {
    auto first = network.CreateInterstitial("a");
    auto second = network.CreateRewarded("b");
    Watch(*first, "a");
    Watch(*second, "b");
    first->LoadAd(AdRequest());
    second->LoadAd(AdRequest());
    Wait(1.1);
    first->Show();
    // Refused because the first advert holds the screen. Unlike a successful show, this does not
    // use up the load.
    second->Show();
    Frames(1);
    EXPECT_EQ(events.back(), "b failed to show: Another advert is on screen");
    EXPECT_TRUE(second->IsLoaded()); // still there for later
    network.CloseFullScreen();

    // Queued for the next rewarded show. The failed show takes neither the screen nor the time
    // scale, as the checks below confirm.
    network.QueueShowFailure(AdKind::Rewarded, "Internal error");
    second->Show();
    Frames(1);
    EXPECT_EQ(events.back(), "b failed to show: Internal error");
    EXPECT_FALSE(network.FullScreen().has_value());
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
}

TEST_F(TestAdNetworkTest, DestroyedAdvertsGoQuietAndGiveTheScreenBack) {
    auto loading = network.CreateInterstitial("l");
    auto shown = network.CreateRewarded("s");
    Watch(*loading, "l");
    Watch(*shown, "s");
    shown->LoadAd(AdRequest());
    Wait(1.1);
    // Still loading when it is destroyed below, while the other advert is already on screen.
    loading->LoadAd(AdRequest());
    shown->Show();
    // Removes the loaded event of the shown advert, so whatever appears from here on would be a
    // stray one.
    events.clear();
    loading->Destroy();
    shown->Destroy();
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(network.FullScreen().has_value());
    // Longer than both the load delay and the 5 s countdown, so a late load or reward event would
    // show up.
    Wait(6.0);
    EXPECT_TRUE(events.empty());
}

TEST_F(TestAdNetworkTest, ReplacedAdvertsStillDeliverTheirEvents) {
    auto ad = network.CreateRewarded("first");
    Watch(*ad, "first");
    ad->LoadAd(AdRequest());
    // Drops the test's only pointer to the first advert while it is loading. Its event still has
    // to arrive, so the network must keep the advert alive itself.
    ad = network.CreateRewarded("second"); // the game's field now holds the new one
    Watch(*ad, "second");
    ad->LoadAd(AdRequest());
    Wait(1.1);
    EXPECT_EQ(events, (std::vector<std::string>{"first loaded", "second loaded"}));
}

TEST_F(TestAdNetworkTest, BannerShowsItselfOnceLoadedUnlessHidden) {
    auto banner = network.CreateBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    Watch(*banner, "b");
    banner->LoadAd(AdRequest());
    EXPECT_TRUE(network.VisibleBanners().empty());
    Wait(1.1);
    ASSERT_EQ(network.VisibleBanners().size(), 1u);
    EXPECT_EQ(network.VisibleBanners()[0].unitId, "unit-b");
    EXPECT_EQ(network.VisibleBanners()[0].position, AdPosition::Bottom);
    // The scale was never changed, unlike with full-screen adverts.
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f); // a banner does not pause the game

    banner->Hide();
    EXPECT_TRUE(network.VisibleBanners().empty());
    banner->Show();
    EXPECT_EQ(network.VisibleBanners().size(), 1u);

    // Hidden before its fill arrives: stays hidden. Dropped by the game while hidden: released.
    auto early = network.CreateBanner("early", AdSize::SmartBanner, AdPosition::Top);
    // Watches the advert without keeping it alive, so the test can tell when the last owner lets
    // go.
    std::weak_ptr<BannerView> watch = early;
    early->LoadAd(AdRequest());
    // The request to hide has to be remembered until the load ends, or the banner would show
    // itself then.
    early->Hide();
    Wait(1.1);
    EXPECT_TRUE(early->IsLoaded());
    // Still just the first banner, although the second one has loaded.
    EXPECT_EQ(network.VisibleBanners().size(), 1u);
    // Expires at once, with no frame in between.
    early.reset();
    EXPECT_TRUE(watch.expired());

    // Dropped while visible: the network keeps it on screen, as it owns its adverts.
    std::weak_ptr<BannerView> shown = banner;
    banner.reset();
    EXPECT_FALSE(shown.expired());
    // The test has given up its pointer, so it borrows one for this call. Destroy is what finally
    // takes the banner off the screen.
    shown.lock()->Destroy();
    EXPECT_TRUE(network.VisibleBanners().empty());
}

TEST(TestAdNetworkLayoutTest, SmartBannerHeightFollowsTheScreen) {
    struct Case {
        float width, height, banner;
    };
    const Case cases[] = {
        {1080.0f, 1920.0f, 150.0f},                   // phone: 50 units at 3 pixels each
        {540.0f, 960.0f, 75.0f},                      // the desktop window
        {1920.0f, 1080.0f, 32.0f * 1920.0f / 360.0f}, // held sideways: the short banner
        {1536.0f, 4000.0f, 90.0f * 1536.0f / 360.0f}, // tall screen: the tall banner
        {0.0f, 960.0f, 0.0f},
    };
    // The screen is taken as 360 units wide, so one unit is width / 360 pixels. The heights then
    // come to 640, 202.5 and 937.5 units for the phone, sideways and tall cases, which pick 50, 32
    // and 90 units. A width of 0 gives a height of 0.
    for (const Case& c : cases) {
        EXPECT_NEAR(TestAdNetwork::BannerHeight(c.width, c.height), c.banner, 0.01f);
    }
}

TEST_F(TestAdNetworkTest, CallsPostedFromOtherThreadsRunOnTheMainThreadInOrder) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int> order;
    std::thread sdk([&] {
        for (int i = 0; i < 3; ++i) {
            // The index is copied, since the loop has moved on by the time the call runs. The list
            // is captured by reference and needs no lock, as it is touched on the main thread
            // alone.
            network.Post([&order, main, i] {
                EXPECT_EQ(std::this_thread::get_id(), main);
                order.push_back(i);
            });
        }
    });
    // All three calls are posted once the thread has ended. The list is still empty, so posting
    // did not run them on the spot.
    sdk.join();
    EXPECT_TRUE(order.empty());
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(TestAdNetworkTest, InstalledNetworkIsTheOneTheGameReaches) {
    // Hands back whatever was installed before, which the end of the test puts back so that the
    // fixture's network is not left installed.
    AdNetwork* previous = SetNetwork(&network);
    EXPECT_EQ(&Network(), &network);
    {
        // Destroyed at the end of the block while it is still the installed network. It has to
        // remove itself, or Network() would refer to a dead object.
        TestAdNetwork shortLived;
        SetNetwork(&shortLived);
    } // uninstalls itself
    // With nothing installed the caller still gets a usable object, and an error is logged.
    EXPECT_NE(&Network(), static_cast<AdNetwork*>(nullptr));
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "Ads: no ad network installed; adverts will not load"));
    // The stand-in never finishes a load.
    auto ad = Network().CreateInterstitial("x");
    ad->LoadAd(AdRequest());
    // Far longer than the load delay of the test network.
    Wait(5.0);
    EXPECT_FALSE(ad->IsLoaded());
    SetNetwork(previous);
}

} // namespace
