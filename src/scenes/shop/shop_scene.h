#pragma once
// The car shop "skins": a grid of one card per car of the player's line-up, in the level's
// order, the car in use framed in green; tapping a card asks for a rewarded video, and the car
// becomes the car in use only when it pays out. The back button returns to the level.
// Object names: Canvas, Background, Title, Subtitle, BackButton, CarsGrid with Car0..CarN (each
// with its caption "Name"), ShopManager.

namespace Scenes {

inline constexpr const char* kShopSceneName = "skins";

void BuildShop();

} // namespace Scenes
