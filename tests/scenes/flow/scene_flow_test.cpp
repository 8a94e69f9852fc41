// The game's scenes as the player meets them, against the tests' own loopback server for the
// advert configuration (the binary points GlobalVariables::apiURL at it).

#include "ads/notification_for_push_service.h"
#include "front_end/flow/main_menu_script.h"
#include "scene_flow_fixture.h"
#include "shop/shop_manager.h"
#include "support/config_server.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using Testing::SceneFlowTest;

using TestSupport::ConfigServer;

// Plays the game's scenes through the buttons a player would tap, with a local server answering
// the request for the advert configuration. A test sets the server's answer before it starts a
// scene, because the scene may ask for it straight away, then runs frames until the expected state
// appears and taps objects by name. Results are read from the active scene, the log, the managers'
// static instances and the lists of opened and shared links. The parameterised tests at the end
// repeat one check over several scenes.
TEST_F(SceneFlowTest, BuildOrderIsSplashMenuLoadingLevelShopThenTheSandboxes) {
    const auto& scenes = runtime.scenes();
    // An assertion that stops the test, since the loop below indexes the first five entries.
    ASSERT_GE(scenes.size(), 5u);
    const char* expected[] = {"Splash", "MainMenu", "Loading", "1", "skins"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(scenes[static_cast<size_t>(i)].name, expected[i]) << "build index " << i;
    }
    // The sandboxes may stand in any order, but only after the five game scenes, whose indexes are
    // 0 to 4.
    EXPECT_GT(runtime.BuildIndexOf("Drive"), 4);
    EXPECT_GT(runtime.BuildIndexOf("UI"), 4);
}

TEST_F(SceneFlowTest, SplashSetsUpTheRunAndFadesToTheMenu) {
    ConfigServer().Route("/config.json", Document());
    Start("Splash");
    EXPECT_TRUE(APIManager::Instance);
    EXPECT_TRUE(AdManager::Instance);
    EXPECT_TRUE(SoundManager::Instance);
    EXPECT_NE(Engine::FindObjectOfType<NotificationForPushService>(), nullptr);
    EXPECT_NE(Engine::FindObjectOfType<GAManager>(), nullptr);
    // The fade's canvas appears while the splash is still the active scene. The menu must follow
    // within a second, and the canvas must be gone a second after that.
    ASSERT_TRUE(RunUntil([] { return SceneFader::canvasObject.IsPresent(); }));
    EXPECT_EQ(ActiveScene(), "Splash");
    ASSERT_TRUE(WaitForScene("MainMenu", 1.0));
    Seconds(1.0);
    EXPECT_FALSE(SceneFader::canvasObject);
    // The menu's banner is back after the transition hid it.
    EXPECT_TRUE(RunUntil([this] { return !network.VisibleBanners().empty(); }));
}

TEST_F(SceneFlowTest, SplashWithoutConfigurationReachesTheMenuFourSecondsLater) {
    ConfigServer().Route("/config.json", TestSupport::HttpRoute{503, "down"});
    Start("Splash");
    // The failure line in the log marks the start of the four seconds: at 3.9 s the splash is
    // still there, and at 4.1 s the menu is.
    ASSERT_TRUE(RunUntil([this] { return Info("OnFailded") == 1; }));
    Seconds(3.9);
    EXPECT_EQ(ActiveScene(), "Splash");
    Seconds(0.2);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_FALSE(SceneFader::canvasObject) << "no fade";
}

TEST_F(SceneFlowTest, StoreNoticeOnTheSplashAndItsCancelFadesToTheMenu) {
    // The extra field is the only change to the usual document, and it is what brings up the
    // notice instead of the fade.
    ConfigServer().Route("/config.json", Document("\"is_available_on_store\": \"no\""));
    Start("Splash");
    ASSERT_TRUE(RunUntil([] { return APIManager::Instance->isDataFatched; }));
    Seconds(0.5);
    ASSERT_EQ(CountOpen("AvailableOnStorePopUp"), 1);
    EXPECT_EQ(ActiveScene(), "Splash");
    ASSERT_TRUE(TapOn("Open"));
    EXPECT_EQ(opened.size(), 1u) << "the other app's page; the notice stays";
    EXPECT_EQ(CountOpen("AvailableOnStorePopUp"), 1);
    ASSERT_TRUE(TapOn("Cancel"));
    EXPECT_TRUE(SceneFader::canvasObject);
    EXPECT_TRUE(WaitForScene("MainMenu", 1.0));
}

TEST_F(SceneFlowTest, MenuButtonsByTap) {
    ConfigServer().Route("/config.json", Document("\"ad_count\": 5"));
    Start("MainMenu");
    ASSERT_TRUE(RunUntil([] { return APIManager::Instance->isDataFatched; }));
    Seconds(0.5);

    ASSERT_TRUE(TapOn("RateButton"));
    ASSERT_TRUE(TapOn("PolicyButton"));
    // Links are recorded in the order they were opened, so the two checks below also tie each
    // button to its own address.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], GlobalVariables::appURL);
    EXPECT_EQ(opened[1], GlobalVariables::policyUrl);
    ASSERT_TRUE(TapOn("ShareButton"));
    ASSERT_EQ(shared.size(), 1u);

    // The counter passes these over (the document the banner's guard fetched, since the splash
    // never ran, says 5), so the pop-ups open at once.
    Ads().adcounter = 0;
    ASSERT_TRUE(TapOn("SettingsButton"));
    EXPECT_EQ(CountOpen("SettingPopUp"), 1);
    // Gives the pop-up time to finish its entrance before its button is tapped.
    Seconds(0.5);
    ASSERT_TRUE(TapOn("OkButton"));
    Seconds(0.5);
    // The first pop-up must be gone before the next one opens: both have an OkButton, and taps
    // find their target by name.
    EXPECT_EQ(CountOpen("SettingPopUp"), 0);
    ASSERT_TRUE(TapOn("BackButton"));
    ASSERT_EQ(CountOpen("BackPopUp"), 1);
    Seconds(0.5);
    ASSERT_TRUE(TapOn("OkButton")); // in the menu: quit
    EXPECT_TRUE(Engine::Application::quitRequested());
}

TEST_F(SceneFlowTest, ExitPopUpOutsideTheMenuGoesOneSceneBack) {
    ConfigServer().Route("/config.json", Document());
    Start("skins");
    Configure(); // the shop asks for no configuration itself
    // Opened by a direct call, so the test covers what OK does outside the menu and not how the
    // shop reaches the pop-up.
    Ads().OpenPopUp("BackPopUp");
    Seconds(0.5);
    ASSERT_TRUE(TapOn("OkButton"));
    EXPECT_FALSE(Engine::Application::quitRequested());
    EXPECT_TRUE(WaitForScene("1", 1.0)) << "build index 4 - 1";
}

TEST_F(SceneFlowTest, ShopCardsAreTheLineUpAndATapWatchesForTheCar) {
    ConfigServer().Route("/config.json", Document());
    // Stored before the scene starts, so the shop finds car 1 already chosen when it sets up its
    // cards.
    Engine::Settings().SetInt("PlayerCar", 1);
    Start("skins");
    ShopManager* shop = Engine::FindObjectOfType<ShopManager>();
    ASSERT_NE(shop, nullptr);
    ASSERT_GE(shop->cars.size(), 4u);
    EXPECT_EQ(shop->carsPicked.size(), shop->cars.size());
    EXPECT_EQ(shop->carsNoPicked.size(), shop->cars.size());
    for (size_t i = 0; i < shop->cars.size(); ++i) {
        auto* image = shop->cars[i]->gameObject().GetComponent<Engine::RawImage>();
        EXPECT_EQ(image->texture(), i == 1 ? shop->carsPicked[i] : shop->carsNoPicked[i]);
        // The two pictures of a car must differ, or the check above could not tell a picked card
        // from an unpicked one.
        EXPECT_NE(shop->carsPicked[i], shop->carsNoPicked[i]);
    }
    EXPECT_EQ(Testing::ErrorsContaining(log, "cars/car_"), 0) << "every car has its picture";

    Configure(); // the shop asks for no configuration itself
    // The advert loads over several frames and its object may not exist at first, so both are
    // tested. Tapping a car before it is ready would have nothing to show.
    ASSERT_TRUE(RunUntil(
        [this] { return Ads().networkRewardedAd && Ads().networkRewardedAd->IsLoaded(); }));
    ASSERT_TRUE(TapOn("Car2"));
    ASSERT_TRUE(network.FullScreen());
    Seconds(1.2);
    ASSERT_TRUE(network.CloseFullScreen());
    Frames(2);
    // The default of -1 is no car's number, so a missing setting can't pass for a choice.
    EXPECT_EQ(Engine::Settings().GetInt("PlayerCar", -1), 2);
    ASSERT_TRUE(TapOn("BackButton"));
    EXPECT_EQ(Info("Back"), 1);
    // Checked without waiting: the shop goes back to the level within the tap's own frames, with
    // no fade.
    EXPECT_EQ(ActiveScene(), "1");
}

// Buttons a thumb can hit: at least 120 reference units (60 pixels on the 540-wide screen).
class ThumbSizeTest : public SceneFlowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ThumbSizeTest, EveryButtonIsThumbSized) {
    ConfigServer().Route("/config.json", Document());
    Start(GetParam());
    int buttons = 0;
    for (Engine::Button* button : Engine::FindObjectsOfType<Engine::Button>()) {
        const auto* rect = button->gameObject().GetComponent<Engine::RectTransform>();
        if (rect == nullptr || button->gameObject().name() == "Close") {
            continue; // the test network's own advert view
        }
        ++buttons;
        const Engine::Rect screen = rect->GetScreenRect();
        // The shorter side decides, so a wide but flat button fails. The rectangle is in screen
        // pixels, hence 60 and not 120.
        EXPECT_GE(std::min(screen.width, screen.height), 60.0f) << button->gameObject().name();
    }
    // Keeps the test from passing on a scene where the loop found few buttons or none.
    EXPECT_GE(buttons, 3);
}

// Each value is a scene name that the test body hands to Start, so another scene is covered by
// adding its name here.
INSTANTIATE_TEST_SUITE_P(FrontEnd, ThumbSizeTest, ::testing::Values("MainMenu", "skins"));

// A run started in any scene has the managers the splash would have made, once each.
class StartAnywhereTest : public SceneFlowTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(StartAnywhereTest, SceneStartedOnItsOwnHasTheRunsManagers) {
    ConfigServer().Route("/config.json", Document());
    Start(GetParam());
    EXPECT_TRUE(APIManager::Instance);
    EXPECT_TRUE(AdManager::Instance);
    EXPECT_TRUE(SoundManager::Instance);
    // The static instance alone would not reveal a second manager beside it, so the objects
    // themselves are counted.
    EXPECT_EQ(Engine::FindObjectsOfType<APIManager>().size(), 1u);
    EXPECT_EQ(Engine::FindObjectsOfType<AdManager>().size(), 1u);
    EXPECT_EQ(Engine::FindObjectsOfType<SoundManager>().size(), 1u);
    // Compares addresses: the advert manager must belong to the runtime's persistent scene and not
    // to the scene that was started.
    EXPECT_EQ(&AdManager::Instance->gameObject().scene(), &runtime.persistentScene());
}

// Includes the sandboxes, which a player's route never passes through but which can be started on
// their own.
INSTANTIATE_TEST_SUITE_P(EveryScene, StartAnywhereTest,
                         ::testing::Values("Splash", "MainMenu", "Loading", "1", "skins", "Drive",
                                           "UI"));

} // namespace
