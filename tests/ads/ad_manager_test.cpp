/*
 * Drives the advert manager through whole flows against a scripted advert network and a locally
 * served configuration, and checks what ends up on screen. The usual path is to load the splash
 * scene, apply a document with Configure, wait until an advert has loaded, raise a click flag in
 * GlobalVariables, call the manager and close the advert. The flag must be set before the call,
 * because the continuation reads it to choose between opening a pop-up and reloading the scene.
 * Results are read back as counts of network calls, open pop-ups, log lines and scene builds.
 * Pacing, continuation and strip layout are tables of cases.
 */
#include "ad_fixture.h"
#include "ads/rewarded_car_shop.h"
#include "support/config_server.h"

#include <gtest/gtest.h>

namespace {

using Engine::Ads::AdKind;
using Testing::AdManagerTest;

using TestSupport::ConfigServer;

// Counts the rewards it was given, as the car shop selects a car.
class CountingShop : public RewardedCarShop {
public:
    // Overrides the base hook, so the static names this object and the manager's reward reaches
    // the counting override below instead of a real car selection.
    void Awake() override { instance = Engine::Ref<RewardedCarShop>(this); }
    void OnRewardedPlayerACar() override { ++rewards; }
    // Static, so the count can still be read after the shop has been destroyed with its scene. For
    // the same reason it carries over between tests unless SetUp clears it.
    static inline int rewards = 0;
};

class AdManagerFlowTest : public AdManagerTest {
protected:
    void SetUp() override {
        CountingShop::rewards = 0;
        ConfigServer().Route("/config.json", Document());
    }
    // Steps frames until the current interstitial reports itself loaded, or gives up and returns
    // false. The pointer is read afresh on each check and tested first, since there is no advert
    // object before the first request.
    bool InterstitialLoaded() {
        return RunUntil(
            [this] { return Ads().networkInterstitial && Ads().networkInterstitial->IsLoaded(); });
    }
    bool RewardedLoaded() {
        return RunUntil(
            [this] { return Ads().networkRewardedAd && Ads().networkRewardedAd->IsLoaded(); });
    }
    // Closes the advert on screen and runs the frames its closed event needs.
    void CloseAdvert() {
        // A fatal assertion leaves only this helper, not the calling test. The failure is
        // recorded, but the caller's next lines still run.
        ASSERT_TRUE(network.CloseFullScreen());
        Frames(2);
    }
};

// --- Pacing --------------------------------------------------------------------------------

struct PacingCase {
    int adCount;
    std::vector<bool> shows; // per call of ShowInterstitial: a network advert went on screen
    // Doubles as the printed parameter and as the text of the failure trace.
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PacingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PacingCase& row, std::ostream* out) {
    *out << row.why;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class PacingTest : public AdManagerFlowTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTest, CounterPassesOverAdCountCallsBetweenTwoThatGoThrough) {
    const PacingCase& row = GetParam();
    LoadSplash();
    Configure("\"ad_count\": " + std::to_string(row.adCount));
    for (size_t call = 0; call < row.shows.size(); ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1) + ": " + row.why);
        // Waiting on every pass matters after a close, when the next advert is still loading. A
        // call that goes through with none loaded would open the in-house pop-up instead, and the
        // row would fail for the wrong reason.
        ASSERT_TRUE(InterstitialLoaded());
        GlobalVariables::isSettingButtonClicked = true; // the cool-down never holds these back
        // Nothing here closes the pop-ups opened by earlier calls, so each call is judged by the
        // difference from this count.
        const int before = CountOpen("SettingPopUp");
        Ads().ShowInterstitial();
        EXPECT_EQ(network.FullScreen().has_value(), row.shows[call]);
        // Passed over: the continuation ran at once. Shown: it waits for the close.
        EXPECT_EQ(CountOpen("SettingPopUp"), before + (row.shows[call] ? 0 : 1));
        if (row.shows[call]) {
            CloseAdvert();
            EXPECT_EQ(CountOpen("SettingPopUp"), before + 1);
        }
        // Holds on both paths: the continuation has run by now, either at once or after the close,
        // and it clears the flag it acted on. That is why the flag is raised again for each call.
        EXPECT_FALSE(GlobalVariables::isSettingButtonClicked);
    }
}

// The rows fit a counter that lets a call through once it has reached ad_count and then restarts
// at 0, and otherwise goes up by one. With 3, the starting 10 passes, then 0, 1 and 2 are passed
// over and 3 passes. With 12, 10 and 11 are passed over, 12 passes and the following 0 does not.
// With 0, no counter value is ever too low.
INSTANTIATE_TEST_SUITE_P(
    AdCount, PacingTest,
    ::testing::Values(
        PacingCase{3, {true, false, false, false, true, false}, "first goes, three passed over"},
        PacingCase{12, {false, false, true, false}, "counter starts at 10: two passed over"},
        PacingCase{0, {true, true, true}, "every call goes through the rule"}));

TEST_F(AdManagerFlowTest, CoolDownRunsOnScaledTimeAndHoldsBackOnlyUnflaggedCalls) {
    LoadSplash();
    // The value is in milliseconds, so this cool-down lasts 30 s of scaled time.
    Configure("\"ad_time\": 30000");
    EXPECT_FALSE(Ads().isAdAbleToShow); // applying the document started a cool-down
    ASSERT_TRUE(InterstitialLoaded());

    // An end-panel click within ad_time of the document: the level restarts without an advert.
    Ads().adcounter = 5;
    // Of the flags, this test uses restart for the held-back calls and setting for the one that
    // ignores the cool-down. The held-back call still restarts the counter, from 5 to 0, and still
    // runs the continuation.
    GlobalVariables::isRestartButtonClicked = true;
    Ads().ShowInterstitial();
    EXPECT_FALSE(network.FullScreen());
    EXPECT_EQ(Ads().adcounter, 0);
    // The scene load asked for by the continuation takes effect in the next frame, so the second
    // splash build can only be counted after it.
    Frames(1);
    EXPECT_EQ(splashBuilds, 2);
    EXPECT_FALSE(GlobalVariables::isRestartButtonClicked);

    // A settings click is not held back by the cool-down.
    GlobalVariables::isSettingButtonClicked = true;
    Ads().ShowInterstitial();
    ASSERT_TRUE(network.FullScreen());
    CloseAdvert();
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    ASSERT_TRUE(InterstitialLoaded());

    // A paused game does not count down.
    Engine::Time::SetTimeScale(0.0f);
    // Longer than the whole 30 s cool-down, so a timer running on unscaled time would have ended
    // here and failed the next check.
    Seconds(40.0);
    EXPECT_FALSE(Ads().isAdAbleToShow);
    Engine::Time::SetTimeScale(1.0f);
    // The frames run before the pause already used up a little of the cool-down, so 30 s more is
    // enough to end it.
    Seconds(30.0);
    EXPECT_TRUE(Ads().isAdAbleToShow);

    // A call that goes through without a flag starts the next cool-down.
    Ads().ShowInterstitial();
    ASSERT_TRUE(network.FullScreen());
    CloseAdvert();
    EXPECT_FALSE(Ads().isAdAbleToShow);
    // The next advert must be ready before the restart click. Otherwise an empty screen could mean
    // that nothing was loaded rather than that the cool-down held the call back.
    ASSERT_TRUE(InterstitialLoaded());
    GlobalVariables::isRestartButtonClicked = true;
    Ads().ShowInterstitial();
    EXPECT_FALSE(network.FullScreen());
    Frames(1);
    EXPECT_EQ(splashBuilds, 3);
    EXPECT_EQ(AdManager::Instance.Get(), &Ads()); // reloaded scenes' duplicates went
}

// Each applied document asks for one interstitial and two rewarded adverts, which gives 2 and 4
// after two documents. It also starts its own 30 s wait without cancelling the earlier one. The
// first wait ends at 30 s and the second would end at 40 s, so at 10 + 20.1 = 30.1 s adverts are
// already allowed.
TEST_F(AdManagerFlowTest, DocumentAppliedTwiceRequestsTwiceAndFirstCoolDownEndsIt) {
    LoadSplash();
    Configure("\"ad_time\": 30000");
    Seconds(10.0);
    Configure("\"ad_time\": 30000");
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), 2);
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), 4);
    Seconds(20.1);
    EXPECT_TRUE(Ads().isAdAbleToShow); // the first run ended; the second still waits
}

// --- Continuation --------------------------------------------------------------------------

struct FlagsCase {
    // The flags as they stand before the continuation runs. The three fields ending in After hold
    // what must be left of them.
    bool back, setting, restart;
    // Must not be null, because the test builds a std::string from it.
    const char* opens; // pop-up opened, or "" for none
    bool reloads;
    bool backAfter, settingAfter, restartAfter;
};

void PrintTo(const FlagsCase& row, std::ostream* out) {
    *out << "back " << row.back << ", setting " << row.setting << ", restart " << row.restart;
}

class ContinuationTest : public AdManagerFlowTest,
                         public ::testing::WithParamInterface<FlagsCase> {};

// Calls the continuation directly, without any advert, so only the flags decide the outcome.
TEST_P(ContinuationTest, FirstFlagSetDecidesAndOnlyItIsCleared) {
    const FlagsCase& row = GetParam();
    LoadSplash();
    GlobalVariables::isBackButtonClicked = row.back;
    GlobalVariables::isSettingButtonClicked = row.setting;
    GlobalVariables::isRestartButtonClicked = row.restart;
    // Stopped on purpose, so the check for 1 proves that the continuation sets the game running
    // again, even in the row where no flag is set.
    Engine::Time::SetTimeScale(0.0f);
    Ads().OnAdCloseEvents();
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    for (const char* name : {"BackPopUp", "SettingPopUp"}) {
        // An empty name in the row matches neither pop-up, so both counts are then expected to be
        // 0.
        EXPECT_EQ(CountOpen(name), std::string(row.opens) == name ? 1 : 0) << name;
    }
    Frames(1);
    EXPECT_EQ(splashBuilds, row.reloads ? 2 : 1);
    EXPECT_EQ(GlobalVariables::isBackButtonClicked, row.backAfter);
    EXPECT_EQ(GlobalVariables::isSettingButtonClicked, row.settingAfter);
    EXPECT_EQ(GlobalVariables::isRestartButtonClicked, row.restartAfter);
}

// Each row starts from the flags the row before it leaves behind: all three set, then setting and
// restart, then restart alone, then none. Read in order, they show one continuation after another
// working through the pending clicks.
INSTANTIATE_TEST_SUITE_P(
    Flags, ContinuationTest,
    ::testing::Values(
        // back wins over everything and leaves the others for a later continuation
        FlagsCase{true, true, true, "BackPopUp", false, false, true, true},
        FlagsCase{false, true, true, "SettingPopUp", false, false, false, true},
        FlagsCase{false, false, true, "", true, false, false, false},
        FlagsCase{false, false, false, "", false, false, false, false}));

// --- Without a configuration ---------------------------------------------------------------

TEST_F(AdManagerFlowTest, NotFetchedRunsTheContinuationAtOnceAndFetches) {
    // Replaces the document that SetUp put on this route, and does so before the scene loads, so
    // no request made from then on can succeed.
    ConfigServer().Route("/config.json", TestSupport::HttpRoute{404, "missing"});
    LoadSplash();
    // Taken after loading the scene, so that requests the server has already counted cannot
    // satisfy the wait below. Only a further one does.
    const int requests = ConfigServer().RequestCount("/config.json");
    GlobalVariables::isSettingButtonClicked = true;
    Ads().ShowInterstitial();
    EXPECT_EQ(CountOpen("SettingPopUp"), 1); // offline: the settings open at once
    ASSERT_TRUE(RunUntil([=] { return ConfigServer().RequestCount("/config.json") > requests; }));
    ASSERT_TRUE(RunUntil([this] { return InfoStartingWith("OnFailded::") > 0; }));
    EXPECT_FALSE(Api().isDataFatched);
    EXPECT_TRUE(network.Calls().empty());
}

// Before the document has arrived, each of these calls does no more than start a fetch. The table
// holds member function pointers, so the same checks run for all four.
TEST_F(AdManagerFlowTest, GuardedCallsOnlyFetchAndShowNothingWhenTheFetchLands) {
    LoadSplash();
    int requests = ConfigServer().RequestCount("/config.json");
    const std::vector<std::pair<const char*, void (AdManager::*)()>> guarded = {
        {"ShowBanner", &AdManager::ShowBanner},
        {"HideBanner", &AdManager::HideBanner},
        {"RequestInterstitial", &AdManager::RequestInterstitial},
        {"ShowRewardedVideo", &AdManager::ShowRewardedVideo}};
    // A failing answer keeps the configuration unfetched, so every call in the loop meets the same
    // guard.
    ConfigServer().Route("/config.json", TestSupport::HttpRoute{500, "busy"});
    for (const auto& [name, call] : guarded) {
        SCOPED_TRACE(name);
        const int failures = InfoStartingWith("OnFailded::");
        (Ads().*call)();
        EXPECT_TRUE(network.Calls().empty());
        ASSERT_TRUE(
            RunUntil([&] { return ConfigServer().RequestCount("/config.json") > requests; }));
        // Waiting for this call's own failure ends its fetch before the next call starts one,
        // which keeps the counts of neighbouring rows apart.
        ASSERT_TRUE(RunUntil([&] { return InfoStartingWith("OnFailded::") > failures; }));
        requests = ConfigServer().RequestCount("/config.json");
    }
    // The banner asked for while offline does not appear once the document arrives; the
    // document's own requests (interstitial and two rewarded) do go out.
    ConfigServer().Route("/config.json", Document());
    Ads().ShowBanner();
    ASSERT_TRUE(RunUntil([this] { return Api().isDataFatched; }));
    // Gives a banner remembered from the offline call time to appear, so that the count of 0 below
    // means something.
    Frames(10);
    EXPECT_EQ(network.CountCalls("Create Banner banner-1"), 0);
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), 1);
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), 2);
}

TEST_F(AdManagerFlowTest, AdvertsOffShowNothingButHideBannerStillRemovesInHouseBanners) {
    LoadSplash();
    // The value "On" is the one that turns adverts off here: under it the calls below leave the
    // network untouched.
    Configure("\"ads_show_flag\": \"On\"");
    // Drops whatever was recorded while the document was applied, so the later check for no calls
    // covers only the calls made in this test.
    network.ClearCalls();
    Ads().ShowBanner();
    Ads().ShowRewardedVideo();
    Ads().RequestInterstitial();
    GlobalVariables::isSettingButtonClicked = true;
    Ads().ShowInterstitial();
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    Frames(10);
    EXPECT_TRUE(network.Calls().empty());
    // Opened directly through the presenter, which does not look at the adverts flag. HideBanner
    // therefore has something to remove.
    Ads().OpenPopUp("BannerAdPopUp", "Bottom", 100.0f);
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 1);
    Ads().HideBanner();
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);
}

// --- Rewarded adverts ----------------------------------------------------------------------

TEST_F(AdManagerFlowTest, WatchedRewardedAdvertSelectsTheShopsCarAndReloads) {
    LoadSplash([] { Engine::GameObject::Create("Shop").AddComponent<CountingShop>(); });
    Configure();
    ASSERT_TRUE(RewardedLoaded());
    // The baseline for two steps: showing the advert asks for the next one (+1), and closing it
    // asks for another (+2).
    const int creates = network.CountCalls("Create Rewarded reward-1");
    Ads().ShowRewardedVideo();
    ASSERT_TRUE(network.FullScreen());
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), creates + 1); // next one at once
    // Just past the moment at which this network pays the reward. The early-close test stops at
    // 0.5 s and gets nothing.
    Seconds(1.1);
    EXPECT_EQ(CountingShop::rewards, 1);
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 1);
    CloseAdvert();
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), creates + 2);
    // Closing must not pay a second time for the same advert.
    EXPECT_EQ(CountingShop::rewards, 1);
}

TEST_F(AdManagerFlowTest, RewardedAdvertClosedEarlyPaysNothing) {
    LoadSplash([] { Engine::GameObject::Create("Shop").AddComponent<CountingShop>(); });
    Configure();
    ASSERT_TRUE(RewardedLoaded());
    Ads().ShowRewardedVideo();
    Seconds(0.5);
    CloseAdvert();
    // Carries the clock past the moment the reward would have been due, so a payment that survived
    // the close would be seen.
    Seconds(1.0);
    EXPECT_EQ(CountingShop::rewards, 0);
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 0);
}

TEST_F(AdManagerFlowTest, RewardWithoutALiveShopGrantsNothingAndDoesNotCrash) {
    AddScene("Elsewhere", [] { Engine::GameObject::Create("Canvas"); });
    LoadSplash([] { Engine::GameObject::Create("Shop").AddComponent<CountingShop>(); });
    Configure();
    ASSERT_TRUE(RewardedLoaded());
    // The shop's scene is left; its memory is gone, the static still names it.
    Engine::SceneManager::LoadScene("Elsewhere");
    Frames(1);
    // Confirms the situation under test: the static was never cleared, yet its object went with
    // the scene. The manager has to check for a live object, not just for a static that has been
    // set.
    ASSERT_FALSE(RewardedCarShop::instance.IsPresent());
    Ads().ShowRewardedVideo();
    Seconds(1.1);
    EXPECT_EQ(CountingShop::rewards, 0);
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 1);
    CloseAdvert();

    // No shop was ever made.
    RewardedCarShop::instance.Reset();
    ASSERT_TRUE(RewardedLoaded());
    Ads().ShowRewardedVideo();
    Seconds(1.1);
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 2);
}

TEST_F(AdManagerFlowTest, RewardedNotLoadedShowsNothingAndRequestsAnother) {
    network.SetDefaultLoadResult(AdKind::Rewarded, false);
    LoadSplash();
    Configure();
    // Lets the failing requests and their retries run out, so the count taken next stays still
    // until ShowRewardedVideo adds its single request.
    Seconds(1.0);
    const int creates = network.CountCalls("Create Rewarded reward-1");
    Ads().ShowRewardedVideo();
    EXPECT_FALSE(network.FullScreen());
    EXPECT_EQ(network.CountCalls("Show Rewarded reward-1"), 0);
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), creates + 1);
}

TEST_F(AdManagerFlowTest, SpaceKeyStartsTheRewardedFlowInAnyScene) {
    AddScene("Elsewhere", [] {});
    LoadSplash();
    Configure();
    ASSERT_TRUE(RewardedLoaded());
    Engine::SceneManager::LoadScene("Elsewhere");
    Frames(1);
    // The key is down for one frame only and is released below, so one press starts one advert and
    // no input leaks into later frames.
    Engine::Input::SetFrame({}, {Engine::Key::Space});
    Frames(1);
    Engine::Input::SetFrame({});
    EXPECT_EQ(network.CountCalls("Show Rewarded reward-1"), 1);
    ASSERT_TRUE(network.FullScreen());
    EXPECT_EQ(network.FullScreen()->kind, AdKind::Rewarded);
}

// --- Load failures and fallbacks -----------------------------------------------------------

TEST_F(AdManagerFlowTest, LoadFailuresRetryTwicePerKindUntilAnAdvertOfThatKindCloses) {
    network.SetDefaultLoadResult(AdKind::Interstitial, false);
    network.SetDefaultLoadResult(AdKind::Rewarded, false);
    LoadSplash();
    Configure();
    Seconds(2.0);
    // Each failure raises the count, and a retry follows while the count is at most 2. One
    // interstitial request fails three times: counts 1 and 2 retry, 3 stops. The two rewarded
    // requests share one count: failures 1 and 2 retry, 3 and 4 do not, which makes four creates
    // and a count of 4.
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), 3); // the request, two retries
    EXPECT_EQ(network.CountCalls("Create Rewarded reward-1"), 4);    // two requests, two retries
    EXPECT_EQ(Ads().retryNetworkInterstitialCount, 3);
    EXPECT_EQ(Ads().retryNetworkRewardCount, 4);

    // A closed interstitial gives the failures their two retries back.
    network.SetDefaultLoadResult(AdKind::Interstitial, true);
    Ads().RequestInterstitial();
    ASSERT_TRUE(InterstitialLoaded());
    GlobalVariables::isSettingButtonClicked = true;
    Ads().ShowInterstitial();
    ASSERT_TRUE(network.FullScreen());
    // Must come before the close, since closing requests the next advert at once and that request
    // is the one meant to fail.
    network.SetDefaultLoadResult(AdKind::Interstitial, false);
    const int before = network.CountCalls("Create Interstitial inter-1");
    CloseAdvert();
    EXPECT_EQ(Ads().retryNetworkInterstitialCount, 0);
    Seconds(2.0);
    // The request made by the close plus the two retries it has again.
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), before + 3);
}

TEST_F(AdManagerFlowTest, InterstitialNotLoadedOpensTheInHouseOneAndRequestsAnother) {
    network.SetDefaultLoadResult(AdKind::Interstitial, false);
    LoadSplash();
    Configure();
    Seconds(1.0);
    const int creates = network.CountCalls("Create Interstitial inter-1");
    GlobalVariables::isBackButtonClicked = true;
    Ads().ShowInterstitial();
    EXPECT_EQ(CountOpen("InterstitialAdPopUp"), 1);
    EXPECT_EQ(network.CountCalls("Create Interstitial inter-1"), creates + 1);
    EXPECT_EQ(CountOpen("BackPopUp"), 0); // waits for the in-house advert's close button
    EXPECT_TRUE(GlobalVariables::isBackButtonClicked);
}

TEST_F(AdManagerFlowTest, InterstitialThatCannotShowLetsTheClickGoOn) {
    LoadSplash();
    Configure();
    ASSERT_TRUE(InterstitialLoaded());
    // Fails a single show of an advert that did load. Here the click goes on by itself, unlike the
    // not-loaded case, where it waits for the in-house pop-up to be closed.
    network.QueueShowFailure(AdKind::Interstitial);
    GlobalVariables::isSettingButtonClicked = true;
    Ads().ShowInterstitial();
    Frames(2);
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    EXPECT_FALSE(GlobalVariables::isSettingButtonClicked);
}

TEST_F(AdManagerFlowTest, BannerShowsAtTheBottomAndFailureOpensTheInHouseStrip) {
    LoadSplash();
    Configure();
    Ads().ShowBanner();
    Seconds(0.2);
    ASSERT_EQ(network.VisibleBanners().size(), 1u);
    EXPECT_EQ(network.VisibleBanners()[0].position, Engine::Ads::AdPosition::Bottom);
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);

    // Showing again hides the one on screen first.
    network.QueueLoadResult(AdKind::Banner, false);
    Ads().ShowBanner();
    EXPECT_EQ(network.CountCalls("Hide Banner banner-1"), 1);
    EXPECT_TRUE(network.VisibleBanners().empty());
    Seconds(0.2);
    ASSERT_EQ(CountOpen("BannerAdPopUp"), 1);
    auto* strip = FindOpen("BannerAdPopUp")->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(strip->anchorMin(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(strip->anchorMax(), glm::vec2(1.0f, 0.0f));
    const Engine::Rect onScreen = strip->GetScreenRect();
    EXPECT_FLOAT_EQ(onScreen.y, 0.0f);
    EXPECT_FLOAT_EQ(onScreen.width, 540.0f);
    EXPECT_FLOAT_EQ(onScreen.height, 50.0f); // 100 canvas units at half the reference

    Ads().HideBanner(); // what every scene transition does
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);
}

// --- Pop-up presenter ----------------------------------------------------------------------

TEST_F(AdManagerFlowTest, FullScreenPopUpCoversTheCanvasOnTopAndPopsIn) {
    // Gives the canvas a child of its own beforehand, so sibling index 2 means above both this
    // object at 0 and the first pop-up at 1.
    LoadSplash([] {
        Engine::GameObject::Create("Below").transform().SetParent(
            &Engine::GameObject::Find("Canvas")->transform(), false);
    });
    Ads().OpenPopUp("SettingPopUp");
    Ads().OpenPopUp("SettingPopUp"); // no check for one already open
    const auto open = OpenPopUps("SettingPopUp");
    ASSERT_EQ(open.size(), 2u); // on screen in the frame of the call
    EXPECT_EQ(open[1]->transform().GetSiblingIndex(), 2);
    auto& rect = *open[1]->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(rect.anchorMin(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(rect.anchorMax(), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(rect.offsetMin(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(rect.offsetMax(), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(rect.localScale(), glm::vec3(1.0f, 1.0f, 0.0f));
    auto& panel =
        *open[1]->transform().GetChild(0).gameObject().GetComponent<Engine::RectTransform>();
    // The root keeps its scale while its first child grows. At 0.1 s the panel is already above
    // zero, and by 0.46 s it must rest at full size with the backdrop at 0.75 alpha.
    Seconds(0.1);
    EXPECT_GT(panel.localScale().x, 0.0f);
    Seconds(0.36);
    EXPECT_FLOAT_EQ(open[1]->GetComponent<Engine::Image>()->alpha(), 0.75f);
    EXPECT_EQ(panel.localScale(), glm::vec3(1.0f));
}

struct StripCase {
    const char* position;
    float height;
    // Both anchors share the same y, so the strip's height is offsetMax.y minus offsetMin.y: 0 -
    // (-100) = 100 for the top row and 250 - 0 = 250 for the bottom one.
    glm::vec2 anchorMin, anchorMax, offsetMin, offsetMax;
};

void PrintTo(const StripCase& row, std::ostream* out) {
    *out << '"' << row.position << "\" " << row.height;
}

class StripTest : public AdManagerFlowTest, public ::testing::WithParamInterface<StripCase> {};

// Position names are compared with case, and the height counts only when the name matches. "top"
// with 250 is therefore laid out like an empty name: at the bottom and 100 high.
TEST_P(StripTest, PositionNamesAreExact) {
    const StripCase& row = GetParam();
    LoadSplash();
    Ads().OpenPopUp("BannerAdPopUp", row.position, row.height);
    ASSERT_EQ(CountOpen("BannerAdPopUp"), 1);
    const auto& rect = *FindOpen("BannerAdPopUp")->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(rect.anchorMin(), row.anchorMin);
    EXPECT_EQ(rect.anchorMax(), row.anchorMax);
    EXPECT_EQ(rect.offsetMin(), row.offsetMin);
    EXPECT_EQ(rect.offsetMax(), row.offsetMax);
    EXPECT_EQ(rect.pivot(), glm::vec2(0.5f));
    EXPECT_EQ(rect.localScale(), glm::vec3(1.0f, 1.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, StripTest,
    ::testing::Values(StripCase{"Top", 100.0f, {0, 1}, {1, 1}, {0, -100}, {0, 0}},
                      StripCase{"Bottom", 250.0f, {0, 0}, {1, 0}, {0, 0}, {0, 250}},
                      // anything else keeps the template's own place: the bottom strip, 100 high
                      StripCase{"top", 250.0f, {0, 0}, {1, 0}, {0, 0}, {0, 100}},
                      StripCase{"", 250.0f, {0, 0}, {1, 0}, {0, 0}, {0, 100}}));

TEST_F(AdManagerFlowTest, UnknownNamesOpenNothingAndBannersGoByTheirTag) {
    LoadSplash();
    const int children = Engine::GameObject::Find("Canvas")->transform().childCount();
    // None of these is a template name: the first is unknown, the second differs in case, and the
    // third is the name an open copy carries.
    Ads().OpenPopUp("ExitPopUp");
    Ads().OpenPopUp("settingpopup");
    Ads().OpenPopUp("BannerAdPopUp(Clone)", "Top", 100.0f);
    Frames(2);
    EXPECT_EQ(Engine::GameObject::Find("Canvas")->transform().childCount(), children);

    Ads().HideCustomBanner(); // none open: nothing happens
    Ads().OpenPopUp("BannerAdPopUp", "Top", 100.0f);
    // Two banners at once, so the hide below has to remove every one it finds and still leave the
    // settings pop-up alone.
    Ads().OpenPopUp("BannerAdPopUp", "Bottom", 100.0f);
    Ads().OpenPopUp("SettingPopUp");
    Ads().HideCustomBanner();
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 0);
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
}

TEST_F(AdManagerFlowTest, SceneWithoutCanvasOpensNothingAndSaysWhy) {
    AddScene("Bare", [] {});
    LoadSplash();
    Engine::SceneManager::LoadScene("Bare");
    Frames(1);
    Ads().OpenPopUp("SettingPopUp");
    EXPECT_EQ(Testing::ErrorsContaining(log, "no active object named \"Canvas\""), 1);
}

TEST_F(AdManagerFlowTest, TemplatesAreTakenOnceBeforeTheFirstFrame) {
    LoadSplash();
    std::vector<std::string> names;
    for (const Engine::Template* popUp : Ads().popUpList) {
        names.push_back(popUp->name());
    }
    // Looks only for the expected names, so further templates in the list do not fail the test.
    for (const char* expected : {"AvailableOnStorePopUp", "BackPopUp", "BannerAdPopUp",
                                 "InterstitialAdPopUp", "SettingPopUp"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // The manager does not read the templates again after it has started, so a pop-up registered
    // now cannot be opened by name.
    Testing::RegisterPlainPopUp("LatePopUp"); // after the ad manager started
    Ads().OpenPopUp("LatePopUp");
    EXPECT_EQ(CountOpen("LatePopUp"), 0);
}

} // namespace
