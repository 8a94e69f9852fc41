#pragma once
// The car shop ("skins"): one button per car in a grid, in the order of the level's player
// cars, the car in use showing its picked picture. A tap asks for a rewarded advert; only when
// it pays out does the tapped car become the car in use (stored under "PlayerCar", put into
// play by the level the next time it loads). Every change of car costs one advert, also back to
// a car used before. Back returns to the level at once.

#include "ads/rewarded_car_shop.h"
#include "platform/core/ref.h"
#include "platform/render/scene/texture.h"

#include <vector>

namespace Engine {
class Button;
class GameObject;
} // namespace Engine

class ShopManager : public RewardedCarShop {
public:
    static constexpr const char* kLevelSceneName = "1";

    ShopManager() = default;

    // Configured values, set by the shop scene's builder as an editor would.
    Engine::Ref<Engine::Button> BackButton;       // back to the level scene
    Engine::Ref<Engine::GameObject> CarsGridRect; // the grid whose buttons are the cars
    std::vector<Engine::TexturePtr> carsPicked;   // car i while it is the car in use
    std::vector<Engine::TexturePtr> carsNoPicked; // car i otherwise
    // Filled when the shop is created: the active buttons of the grid in hierarchy order; a
    // button's place here is its car index. Each carries the raw image showing its picture.
    std::vector<Engine::Ref<Engine::Button>> cars;
    int curCar = 0; // the car in use
    int carNo = 0;  // the car last tapped, waiting for its reward

    // The creation hook: registers the shop, wires the back and car buttons, marks the car in
    // use.
    void Awake() override;

    // The reward of a rewarded advert was earned: the tapped car becomes the car in use. Does
    // nothing once this shop's scene is gone.
    void OnRewardedPlayerACar() override;

private:
    void SetListeners();
    void ChooseCar(int index);
    void Back();
    // Shows picture `index` of `pictures` on car button `index`; false (with an error) when the
    // button or the picture is missing.
    bool ShowPicture(int index, const std::vector<Engine::TexturePtr>& pictures);
};
