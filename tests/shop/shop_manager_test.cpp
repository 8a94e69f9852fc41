// The car shop's record and taps: a grid of car buttons with raw images, the advert managers of
// the splash and the scriptable test network, and a stand-in level scene "1" to go back to.

#include "ads/ad_fixture.h"
#include "platform/storage/settings_store.h"
#include "shop/shop_manager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::Ads::AdKind;

// Cars are numbered 0 to 5, so the stored values 9 and 40 used below lie past the last button.
constexpr int kCars = 6;

// OpenShop builds the splash, shop and level scenes, TapAndWatch plays one rewarded advert through
// the test network, and Marked and StoredCar read the outcome from the pictures and the settings
// store.
class ShopTest : public Testing::AdManagerTest {
protected:
    ShopTest() {
        // A new store for each test, put in place by the constructor, so a test can write
        // PlayerCar before OpenShop and no value comes from an earlier test.
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        for (int i = 0; i < kCars; ++i) {
            picked.push_back(Engine::Texture::Solid({0, 1, 0, 1}, "picked" + std::to_string(i)));
            notPicked.push_back(Engine::Texture::Solid({1, 1, 1, 1}, "plain" + std::to_string(i)));
        }
    }

    // Splash (0) with the managers and a configuration; the shop (1); the level stand-in "1".
    void OpenShop(std::function<void(Engine::GameObject& grid)> extraButtons = {}) {
        // The order fixes the build indices: the splash is 0, the shop 1 and the scene named "1"
        // is 2. LoadSceneNow(1) below therefore opens the shop, not the level.
        LoadSplash();
        Configure();
        AddScene("skins", [this, extraButtons] {
            Engine::GameObject& canvas = MakeCanvas("Canvas");
            Engine::GameObject& grid = MakeRect(canvas, "CarsGrid", {1000, 1300});
            for (int i = 0; i < kCars; ++i) {
                Engine::GameObject& car = MakeRect(grid, "Car" + std::to_string(i));
                car.AddComponent<Engine::RawImage>().SetTexture(notPicked[i]);
                car.AddComponent<Engine::Button>();
            }
            if (extraButtons) {
                extraButtons(grid);
            }
            auto& shop = Engine::GameObject::Create("ShopManager").AddComponent<ShopManager>();
            // The fields are filled after AddComponent has returned, so ShopManager can only
            // collect its cars later; the frame run at the end of OpenShop gives it time for that.
            shop.BackButton = MakeButton(canvas, "BackButton");
            shop.CarsGridRect = grid;
            shop.carsPicked = picked;
            shop.carsNoPicked = notPicked;
        });
        AddScene("1", [] {});
        runtime.LoadSceneNow(1);
        Frames(1);
    }

    // Looks the shop up on every call and dereferences the result, so use it only while the shop
    // scene is loaded; after Back the tests read just the store.
    ShopManager& Shop() { return *Engine::FindObjectOfType<ShopManager>(); }
    Engine::TexturePtr Shown(int car) {
        return Shop().cars[car]->gameObject().GetComponent<Engine::RawImage>()->texture();
    }
    // The cars showing their picked picture.
    std::vector<int> Marked() {
        // Texture pointers are compared, and a car not showing its picked picture must show
        // exactly its plain one. The picture lists hold kCars entries, so do not call this in a
        // shop opened with extra buttons.
        std::vector<int> marked;
        for (int i = 0; i < static_cast<int>(Shop().cars.size()); ++i) {
            if (Shown(i) == Shop().carsPicked[i]) {
                marked.push_back(i);
            } else {
                EXPECT_EQ(Shown(i), Shop().carsNoPicked[i]) << "car " << i;
            }
        }
        return marked;
    }
    static int StoredCar() { return Engine::Settings().GetInt("PlayerCar", -1); }

    bool RewardedReady() {
        // The advert does not exist at first and then takes time to load, so both steps are waited
        // for, the null check first.
        return RunUntil(
            [this] { return Ads().networkRewardedAd && Ads().networkRewardedAd->IsLoaded(); });
    }
    // Taps a car and watches the advert to its end (or closes it `closeAfter` seconds in).
    void TapAndWatch(int car, double closeAfter = 10.0) {
        ASSERT_TRUE(RewardedReady());
        Shop().cars[car]->Click();
        ASSERT_TRUE(network.FullScreen()) << "the rewarded advert is on screen";
        // The default of 10 only means "to the end" and is not waited out: it runs 1.1 s, enough
        // for the reward. Any smaller value is used as given, so 0.3 closes the advert before it
        // pays.
        Seconds(closeAfter < 10.0 ? closeAfter : 1.1);
        ASSERT_TRUE(network.CloseFullScreen());
        Frames(2);
    }

    std::vector<Engine::TexturePtr> picked, notPicked;
};

struct StoredCase {
    int stored; // -1: no key
    std::vector<int> marked;
    const char* why;
};

class ShopStartTest : public ShopTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(ShopStartTest, CarInUseIsMarkedPicked) {
    // -1 writes nothing, so that case covers a missing key and not a stored -1. The write has to
    // precede OpenShop, because the shop reads the value when it starts.
    if (GetParam().stored >= 0) {
        Engine::Settings().SetInt("PlayerCar", GetParam().stored);
    }
    OpenShop();
    EXPECT_EQ(Marked(), GetParam().marked) << GetParam().why;
    EXPECT_EQ(RewardedCarShop::instance.Get(), &Shop());
}

INSTANTIATE_TEST_SUITE_P(Stored, ShopStartTest,
                         ::testing::Values(StoredCase{-1, {0}, "empty store: car 0"},
                                           StoredCase{3, {3}, "the stored car"},
                                           StoredCase{9, {}, "a car without a button: none"}));

TEST_F(ShopTest, CarsAreTheGridsActiveButtonsInHierarchyOrder) {
    OpenShop([](Engine::GameObject& grid) {
        // A nested button comes after its parent; an inactive one is no car.
        Engine::GameObject& row = MakeRect(grid, "Row");
        Engine::GameObject& nested = MakeRect(row, "Nested");
        nested.AddComponent<Engine::RawImage>();
        nested.AddComponent<Engine::Button>();
        Engine::GameObject& hidden = MakeRect(grid, "Hidden");
        hidden.AddComponent<Engine::Button>();
        hidden.SetActive(false);
    });
    // Six cars and Nested make seven. Row has no button of its own and adds none, and Hidden would
    // make it eight if inactive buttons counted.
    ASSERT_EQ(Shop().cars.size(), static_cast<size_t>(kCars + 1));
    EXPECT_EQ(Shop().cars[0]->name(), "Car0");
    EXPECT_EQ(Shop().cars[kCars - 1]->name(), "Car5");
    EXPECT_EQ(Shop().cars[kCars]->name(), "Nested");
}

TEST_F(ShopTest, PaidOutRewardMovesThePickedPictureAndStoresTheCar) {
    OpenShop();
    TapAndWatch(3);
    // The store was empty, so car 0 began as picked; a list of just 3 shows that the old mark was
    // taken away as well as the new one set.
    EXPECT_EQ(Marked(), std::vector<int>{3});
    EXPECT_EQ(StoredCar(), 3);
    EXPECT_EQ(Shop().curCar, 3);
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 1);
}

TEST_F(ShopTest, OnlyTheLastTappedCarIsChosenWhenTheRewardComes) {
    OpenShop();
    ASSERT_TRUE(RewardedReady());
    Shop().cars[3]->Click();
    ASSERT_TRUE(network.FullScreen());
    // Click() is called directly, so it gets through although the advert covers the screen. No
    // second advert is played: the one reward goes to the car tapped last.
    Shop().cars[5]->Click(); // before the reward
    Seconds(1.1);
    ASSERT_TRUE(network.CloseFullScreen());
    Frames(2);
    EXPECT_EQ(Marked(), std::vector<int>{5});
    EXPECT_EQ(StoredCar(), 5);
}

TEST_F(ShopTest, TheCarInUseCostsAnAdvertAndStaysPicked) {
    Engine::Settings().SetInt("PlayerCar", 2);
    OpenShop();
    TapAndWatch(2);
    // The old and the new car are the same here, so the plain picture must be set before the
    // picked one; the other way round car 2 would end up unmarked.
    EXPECT_EQ(Marked(), std::vector<int>{2});
    EXPECT_EQ(StoredCar(), 2);
}

TEST_F(ShopTest, AdvertClosedEarlyChangesNothing) {
    OpenShop();
    TapAndWatch(4, 0.3);
    // Car 0 is marked only as the default, and the store still has no key: without a reward not
    // even the default is written.
    EXPECT_EQ(Marked(), std::vector<int>{0});
    EXPECT_EQ(StoredCar(), -1);
}

TEST_F(ShopTest, NoAdvertLoadedMeansTheTapDoesNothing) {
    // Set before OpenShop, so that the first load already fails. TapAndWatch cannot be used here,
    // since it insists on a loaded advert.
    network.SetDefaultLoadResult(AdKind::Rewarded, false);
    OpenShop();
    Seconds(0.5);
    Shop().cars[4]->Click();
    EXPECT_FALSE(network.FullScreen());
    // Time passes after the tap to show that it was dropped, not kept waiting for a later advert.
    Seconds(2.0);
    EXPECT_EQ(Marked(), std::vector<int>{0});
    EXPECT_EQ(StoredCar(), -1);
}

TEST_F(ShopTest, BackLoadsTheLevelAtOnceAndALateRewardChangesNothing) {
    OpenShop();
    ASSERT_TRUE(RewardedReady());
    Shop().cars[3]->Click();
    ASSERT_TRUE(network.FullScreen());
    Shop().BackButton->Click();
    EXPECT_EQ(Info("Back"), 1);
    Frames(1);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "1");
    Seconds(1.1); // the advert pays out over the level
    ASSERT_TRUE(network.CloseFullScreen());
    Frames(2);
    // The reward event did arrive, once, so the unchanged store shows that a shop which is no
    // longer loaded ignores it.
    EXPECT_EQ(Info("HandleRewardedAdRewarded event received for"), 1);
    EXPECT_EQ(StoredCar(), -1);
}

TEST_F(ShopTest, RewardWithAStoredCarWithoutAButtonStillChoosesTheTappedCar) {
    // An older or damaged settings file: nothing to unmark, but the new choice goes through.
    Engine::Settings().SetInt("PlayerCar", 40);
    // There is no picture at index 40, so the shop has to check the range before unmarking the old
    // car, and then carry on to mark and store the new one.
    OpenShop();
    TapAndWatch(1);
    EXPECT_EQ(Marked(), std::vector<int>{1});
    EXPECT_EQ(StoredCar(), 1);
}

} // namespace
