#pragma once
// The advert pieces a scene places, for sandboxes and the splash alike.
//
// CreateAdvertManagers: the splash's pair, "APIManager" and "AdManager", both surviving scene
// loads (later copies remove themselves). Registers the in-house templates first, since the ad
// manager takes the "PopUps/" folder before its first frame.
//
// CreateAdTestPanel: the advert test panel (TestAds) under a canvas, a block of nine buttons in
// the lower part of the screen, clear of a bottom banner:
//   LoadInterstitialButton  ShowInterstitialButton  HouseInterstitialButton
//   ShowBannerButton        HideBannerButton        HouseBannerButton
//   HideHouseBannerButton   RewardedButton          StoreNoticeButton
// The first seven are the panel's own operations; "Rewarded" does what the space key does and
// "Store notice" opens the store-move notice (its cancel goes on to the next scene). The panel
// fetches the advert configuration when it starts and none has been applied, as the splash
// would.

namespace Engine {
class GameObject;
class Transform;
} // namespace Engine

namespace Scenes {

void CreateAdvertManagers();
Engine::GameObject& CreateAdTestPanel(Engine::Transform& canvas);

} // namespace Scenes
