/*
 * Plays through the advert pop-ups the game draws itself: a banner, a full-screen picture and a
 * notice that the game has moved to another address. Sprites are put straight into the APIManager,
 * pop-ups are opened through the AdManager, and taps at screen positions drive the buttons. The
 * results are read from the list of opened addresses, the number of open pop-ups and the active
 * scene. Game time has to be run between steps, since pop-ups animate in and out.
 */
#include "ad_fixture.h"
#include "ads/available_on_store_pop_up.h"
#include "ads/banner_ad_pop_up.h"
#include "ads/interstitial_ad_pop_up.h"
#include "platform/net/picture.h"

#include <gtest/gtest.h>

namespace {

// The game's own pictures, as a finished download hands them over.
AdSprite BundledSprite(const std::string& name) {
    std::ifstream file(Engine::Assets::Path("ads/" + name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // Sized to the whole picture. If decoding fails the sprite stays unset, which the banner test
    // asserts against before it goes on.
    AdSprite sprite;
    sprite.picture = Engine::Pictures::Decode(bytes);
    if (sprite.picture) {
        sprite.width = static_cast<float>(sprite.picture->width);
        sprite.height = static_cast<float>(sprite.picture->height);
    }
    return sprite;
}

// Builds a splash with canvas, APIManager and AdManager, followed by a menu scene, on a network
// whose adverts do not finish loading.
class InHousePopUpTest : public Testing::AdManagerTest {
protected:
    // Network adverts load in real time; here they must stay loading however slow the machine,
    // or a network banner could cover the in-house one before the tap.
    static Engine::Ads::TestAdNetwork::Options StillLoading() {
        Engine::Ads::TestAdNetwork::Options options = NetworkOptions();
        // An hour of loading is far longer than a test runs, so the network has nothing ready and
        // the in-house pop-ups take its place.
        options.loadSeconds = 3600.0;
        return options;
    }
    InHousePopUpTest() : AdManagerTest(StillLoading()) {}

    void SetUp() override {
        // A static hook that outlives the test. A function left by another test would hold
        // references to locals that are gone, so it is cleared here and again in TearDown.
        AvailableOnStorePopUp::PlayTransition = nullptr;
        // The order of the two AddScene calls matters: the splash becomes scene 0 and the menu
        // scene 1, the index that the notice's cancel button moves on to.
        AddScene("Splash", [this] {
            ++splashBuilds;
            MakeCanvas("Canvas");
            Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
            Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
        });
        AddScene("MainMenu", [] { MakeCanvas("Canvas"); });
        runtime.LoadSceneNow(0);
        Frames(1);
        // Comes after the first frame, when both managers exist and have started.
        Configure();
    }
    void TearDown() override {
        AvailableOnStorePopUp::PlayTransition = nullptr;
        AdManagerTest::TearDown();
    }
    // Opens a pop-up, lets its start hook run and its entrance settle.
    Engine::GameObject& Open(const std::string& name) {
        Ads().OpenPopUp(name);
        Engine::GameObject* popUp = FindOpen(name);
        EXPECT_NE(popUp, nullptr);
        // Long enough for the entrance animation, so that a later tap hits the buttons at their
        // final place.
        Seconds(0.5);
        return *popUp;
    }
};

TEST_F(InHousePopUpTest, BannerShowsThePictureAndOpensItsPageAtTheTap) {
    Api().bannerSprite = BundledSprite("in_house_banner.png");
    ASSERT_TRUE(Api().bannerSprite.IsSet());
    // The last argument is the banner's height.
    Ads().OpenPopUp("BannerAdPopUp", "Bottom", 100.0f);
    Frames(1);
    Engine::GameObject* banner = FindOpen("BannerAdPopUp");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->CompareTag("BannerAdPopUp"));
    auto& popUp = *banner->GetComponent<BannerAdPopUp>();
    const Engine::Sprite& shown = popUp.bannerAdImage->sprite();
    ASSERT_TRUE(shown.IsSet());
    EXPECT_EQ(shown.texture->width(), 1080);
    EXPECT_EQ(shown.texture->height(), 100);
    EXPECT_TRUE(popUp.bannerAdImage->preserveAspect());

    // Changed while the banner is open, to show that it keeps no copy of the address from the time
    // it was opened.
    Api().banner_ads_url = "https://house.example/changed"; // read at the tap
    Tap(CentreOf(*banner));
    EXPECT_EQ(opened, std::vector<std::string>{"https://house.example/changed"});
    // Opening the page leaves the banner in place.
    EXPECT_EQ(CountOpen("BannerAdPopUp"), 1);

    // An absent address opens nothing, quietly. Only the opener's lines count: the pictures'
    // downloads may fail on the loopback server at any frame.
    Api().banner_ads_url.reset();
    Tap(CentreOf(*banner));
    // Still the one address from the first tap.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(Testing::ErrorsContaining(log, "OpenUrl"), 0);
}

TEST_F(InHousePopUpTest, InterstitialForTheSettingsButtonOpensThePageThenTheSettings) {
    Api().interstitialSprite = BundledSprite("in_house_interstitial.png");
    // This flag chooses what follows the advert: the settings pop-up opens once the advert is
    // closed.
    GlobalVariables::isSettingButtonClicked = true; // the network's advert is still loading
    Ads().ShowInterstitial();
    Engine::GameObject* advert = FindOpen("InterstitialAdPopUp");
    ASSERT_NE(advert, nullptr);
    Seconds(0.5); // popped in
    auto& popUp = *advert->GetComponent<InterstitialAdPopUp>();
    EXPECT_EQ(popUp.interstitialAdImage->sprite().texture->width(), 720);

    Tap(CentreOf(popUp.interstitialAdImage->gameObject()));
    EXPECT_EQ(opened, std::vector<std::string>{"https://house.example/i"});
    EXPECT_EQ(CountOpen("InterstitialAdPopUp"), 1);
    // Tapping the picture opens the page but neither closes the advert nor moves on; that is left
    // to the close button.
    EXPECT_EQ(CountOpen("SettingPopUp"), 0);

    Tap(CentreOf(popUp.closeButton->gameObject()));
    // The settings appear and the flag is reset at the tap itself, while the advert is still
    // animating out.
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    EXPECT_FALSE(GlobalVariables::isSettingButtonClicked);
    // The animation runs on the first child, not on the pop-up's root object, so the tween has to
    // be looked up there.
    auto& panel =
        *advert->transform().GetChild(0).gameObject().GetComponent<Engine::RectTransform>();
    EXPECT_TRUE(Engine::Tween::IsTweening(panel)); // the close animation
    // Outlasts the close animation, after which the advert is gone.
    Seconds(0.45);
    EXPECT_EQ(CountOpen("InterstitialAdPopUp"), 0);
}

// A pop-up takes its picture when it starts and does not look again.
TEST_F(InHousePopUpTest, PictureArrivingLaterIsNotTakenUpByAnOpenPopUp) {
    Engine::GameObject& advert = Open("InterstitialAdPopUp");
    auto& popUp = *advert.GetComponent<InterstitialAdPopUp>();
    EXPECT_FALSE(popUp.interstitialAdImage->sprite().IsSet());
    Api().interstitialSprite = BundledSprite("in_house_interstitial.png");
    Frames(5);
    EXPECT_FALSE(popUp.interstitialAdImage->sprite().IsSet());
    // The next one shows it, on the same texture as any other pop-up showing it.
    auto& second = *Open("InterstitialAdPopUp").GetComponent<InterstitialAdPopUp>();
    auto& third = *Open("InterstitialAdPopUp").GetComponent<InterstitialAdPopUp>();
    ASSERT_TRUE(second.interstitialAdImage->sprite().IsSet());
    // Compares texture identity, so a second upload of the same picture would fail here.
    EXPECT_EQ(second.interstitialAdImage->sprite().texture,
              third.interstitialAdImage->sprite().texture);
}

// The expected texts are those of the document that Configure() applied in SetUp.
TEST_F(InHousePopUpTest, StoreNoticeShowsTheTextsOpenStaysAndCancelMovesOn) {
    Engine::GameObject& notice = Open("AvailableOnStorePopUp");
    auto& popUp = *notice.GetComponent<AvailableOnStorePopUp>();
    EXPECT_EQ(popUp.titleText->text(), "Moved");
    EXPECT_EQ(popUp.messageText->text(), "Get the new one");
    // The button's caption is a Text component on or below the button's object.
    EXPECT_EQ(popUp.openButton->gameObject().GetComponentInChildren<Engine::Text>()->text(),
              "Open");

    Tap(CentreOf(popUp.openButton->gameObject()));
    EXPECT_EQ(opened, std::vector<std::string>{"https://other.example/app"});
    EXPECT_EQ(CountOpen("AvailableOnStorePopUp"), 1);

    // Duration, scene name and scene index of each transition asked for.
    std::vector<std::tuple<float, std::optional<std::string>, int>> transitions;
    // With a function set here the notice asks for a transition and leaves loading the scene to
    // it. The capture refers to a local, which is why TearDown must clear the hook.
    AvailableOnStorePopUp::PlayTransition = [&](float duration, std::optional<std::string> name,
                                                int index) {
        transitions.emplace_back(duration, std::move(name), index);
    };
    Tap(CentreOf(popUp.cancelButton->gameObject()));
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(std::get<0>(transitions[0]), 1.0f);
    // No scene name is passed, so the target is given by the index alone.
    EXPECT_FALSE(std::get<1>(transitions[0]));
    EXPECT_EQ(std::get<2>(transitions[0]), 1); // the scene after the splash
    Seconds(0.45);
    EXPECT_EQ(CountOpen("AvailableOnStorePopUp"), 0);
}

TEST_F(InHousePopUpTest, StoreNoticeWithoutTextsOrFaderStaysEmptyAndLoadsTheNextScene) {
    // Replaces the configured document with one that has no texts and no address, so those fields
    // become absent; the notice shows them as empty text.
    Api().SetAdData(R"({"adsData": [{"is_available_on_store": "no"}]})");
    Engine::GameObject& notice = Open("AvailableOnStorePopUp");
    auto& popUp = *notice.GetComponent<AvailableOnStorePopUp>();
    EXPECT_EQ(popUp.titleText->text(), "");
    EXPECT_EQ(popUp.messageText->text(), "");
    Tap(CentreOf(popUp.openButton->gameObject()));
    EXPECT_TRUE(opened.empty());
    // PlayTransition is still null from SetUp, so the notice loads the next scene itself.
    Tap(CentreOf(popUp.cancelButton->gameObject()));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "MainMenu");
}

} // namespace
