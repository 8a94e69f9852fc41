/*
 * Calls the main menu's button handlers directly and checks their effects: sounds, scene changes,
 * opened addresses, shared text and pop-ups. The first scene brings the advert and sound managers,
 * which stay alive when the menu scene loads, so the handlers find them there. Settings and Back
 * go through the advert sequence first: a flag remembers which pop-up was asked for, and the end
 * of the sequence opens it and clears the flag.
 */
#include "flow_fixture.h"
#include "front_end/flow/main_menu_script.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Testing::FlowTest;

class MainMenuTest : public FlowTest {
protected:
    // "Start" (0) with the managers, the menu (1) and the scene after it (2).
    void SetUp() override {
        AddFlowScene("Start");
        AddFlowScene("MainMenu",
                     [] { Engine::GameObject::Create("MainMenu").AddComponent<MainMenuScript>(); });
        AddFlowScene("AfterMenu");
        Enter(0);
        // Must come before the menu scene is entered, because the menu asks for the banner as soon
        // as it starts.
        Configure();
        Enter(1);
    }
    // Looks the menu up afresh on each call and dereferences it unchecked, so it may be used only
    // while the menu scene is loaded.
    static MainMenuScript& Menu() { return *Engine::FindObjectOfType<MainMenuScript>(); }
};

// One handler as a member pointer, its name for failure messages, and whether it plays the button
// click.
struct ClickCase {
    const char* handler;
    void (MainMenuScript::*call)();
    bool clicks;
};

class MainMenuClickTest : public MainMenuTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(MainMenuClickTest, EveryButtonButThePolicyLinkClicks) {
    // Compared as a difference, so sounds played before the call do not matter.
    const int before = EffectsPlayed();
    (Menu().*GetParam().call)();
    EXPECT_EQ(EffectsPlayed(), before + (GetParam().clicks ? 1 : 0)) << GetParam().handler;
}

TEST_P(MainMenuClickTest, WithSoundOffTheButtonsWorkSilently) {
    SoundManager::Instance->IsSoundOn = false;
    const int before = EffectsPlayed();
    (Menu().*GetParam().call)();
    EXPECT_EQ(EffectsPlayed(), before) << GetParam().handler;
}

// Six handlers run through both parameterised tests, giving twelve runs. The policy link is the
// one that stays silent even with sound on.
INSTANTIATE_TEST_SUITE_P(
    Handlers, MainMenuClickTest,
    ::testing::Values(ClickCase{"play", &MainMenuScript::OnPlayClick, true},
                      ClickCase{"rate", &MainMenuScript::OnRateClick, true},
                      ClickCase{"share", &MainMenuScript::OnShareClick, true},
                      ClickCase{"settings", &MainMenuScript::OnSettingsClick, true},
                      ClickCase{"back", &MainMenuScript::OnBackClick, true},
                      ClickCase{"policy", &MainMenuScript::OnPolicyClick, false}));

TEST_F(MainMenuTest, StartShowsTheBanner) {
    EXPECT_TRUE(Ads().networkBannerView != nullptr);
    // The view exists at once, but the banner becomes visible only after the network has loaded
    // it, so frames must run first.
    EXPECT_TRUE(RunUntil([this] { return !network.VisibleBanners().empty(); }));
}

TEST_F(MainMenuTest, PlayFadesToTheSceneAfterTheMenu) {
    Menu().OnPlayClick();
    EXPECT_TRUE(SceneFader::canvasObject);
    Seconds(0.6);
    EXPECT_EQ(ActiveScene(), "AfterMenu");
}

TEST_F(MainMenuTest, RateAndPolicyOpenTheirAddresses) {
    Menu().OnRateClick();
    Menu().OnPolicyClick();
    // Both handlers record into the same list, so the order of the calls decides which address
    // comes first.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], GlobalVariables::appURL);
    EXPECT_EQ(opened[1], GlobalVariables::policyUrl);
}

TEST_F(MainMenuTest, ShareSendsTheTextLetterForLetterEveryTime) {
    Menu().OnShareClick();
    Menu().OnShareClick();
    const std::string& store = GlobalVariables::appURL;
    const std::string expected =
        "hey!, This cool and exciting game Brimvale game \n \n Download now!!! \n \n " + store;
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0], expected);
    EXPECT_EQ(shared[1], expected) << "the reused request is filled anew, not appended to";
    // A line feed and a space, then the store address directly.
    EXPECT_EQ(shared[0].substr(shared[0].size() - store.size() - 2), "\n " + store);
}

TEST_F(MainMenuTest, SettingsAndBackOpenTheirPopUpsWhenTheAdvertSequenceCloses) {
    // No interstitial could be loaded: the in-house one stands in, and its close continues.
    network.SetDefaultLoadResult(Engine::Ads::AdKind::Interstitial, false);
    Menu().OnSettingsClick();
    // Holds the request while the advert is open; the settings pop-up must not appear before the
    // advert closes.
    EXPECT_TRUE(GlobalVariables::isSettingButtonClicked);
    ASSERT_EQ(CountOpen("InterstitialAdPopUp"), 1);
    EXPECT_EQ(CountOpen("SettingPopUp"), 0);
    Seconds(0.5);
    Engine::GameObject* close = FindOpen("InterstitialAdPopUp");
    ASSERT_NE(close, nullptr);
    Ads().OnAdCloseEvents(); // what its close button does after the close animation starts
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    EXPECT_FALSE(GlobalVariables::isSettingButtonClicked);

    // The next request is passed over by the counter: the exit pop-up opens at once.
    Ads().adcounter = 0;
    Ads().apiManager->ad_count = 5;
    // No advert comes between this time, so when the call returns the pop-up is open and its flag
    // is already cleared.
    Menu().OnBackClick();
    EXPECT_EQ(CountOpen("BackPopUp"), 1);
    EXPECT_FALSE(GlobalVariables::isBackButtonClicked);
}

} // namespace
