#include "scenes/shop/shop_scene.h"

#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/render/image_io.h"
#include "platform/ui/ui.h"
#include "scenes/cars/player_cars.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/flow/flow_ui.h"
#include "scenes/shop/shop_cards.h"
#include "scenes/sound/sound_pieces.h"
#include "shop/shop_manager.h"

#include <string>

namespace Scenes {

namespace {

using Engine::UiArt::Icon;
using Engine::UiArt::Palette;

// Every value of the shop, in canvas units of the 1080x1920 reference.
struct ShopValues {
    Palette backdrop = Palette::Purple; // neither the picked green nor the strip's orange
    glm::vec2 title{900.0f, 170.0f};
    float titleFromTop = 230.0f;
    int titleFont = 120;
    glm::vec2 subtitle{1000.0f, 70.0f};
    float subtitleFromTop = 345.0f;
    int subtitleFont = 46;
    Engine::Color subtitleColor{1.0f, 1.0f, 1.0f, 0.88f};

    // Two cards a row: each as wide as a thumb-friendly button is tall, three times over.
    int columns = 2;
    glm::vec2 card{460.0f, 400.0f}; // the card pictures' pixel size: one unit per pixel
    glm::vec2 gap{40.0f, 36.0f};
    // The grid's centre, a little under the screen's middle: clear of the title, and its foot
    // stays above a bottom banner (about 150 units).
    float gridY = -70.0f;
    // The car's name in the card's top left corner.
    glm::vec2 caption{300.0f, 60.0f};
    glm::vec2 captionAt{34.0f, -44.0f}; // from the card's top left
    int captionFont = 38;
    Engine::Color captionColor{0.17f, 0.24f, 0.31f, 1.0f};

    // Back in the top left corner, as the menu's exit.
    float backSize = 150.0f;
    glm::vec2 backFromCorner{115.0f, -115.0f};
    float backIconSize = 96.0f;
};

} // namespace

void BuildShop() {
    const ShopValues values;
    Engine::GameObject& canvas = FlowUi::SceneCanvas(values.backdrop);
    FlowUi::ShadowedTitle(canvas, "Title", "CAR SHOP", values.titleFont, values.title,
                          {0.0f, -values.titleFromTop}, {0.5f, 1.0f});
    FlowUi::Label(FlowUi::Child(canvas, "Subtitle", values.subtitle,
                                {0.0f, -values.subtitleFromTop}, {0.5f, 1.0f}),
                  "Watch a video to drive another car", values.subtitleFont, values.subtitleColor);

    FlowUi::ButtonLook back;
    back.palette = Palette::Orange;
    back.hasIcon = true;
    back.icon = Icon::Back;
    back.iconSize = values.backIconSize;
    Engine::Button& backButton =
        FlowUi::FaceButton(canvas, "BackButton", back, glm::vec2(values.backSize),
                           values.backFromCorner, {0.0f, 1.0f});

    const auto& lineUp = PlayerCarLineUp();
    const int count = static_cast<int>(lineUp.size());
    const int rows = (count + values.columns - 1) / values.columns;
    const glm::vec2 gridSize{values.columns * values.card.x + (values.columns - 1) * values.gap.x,
                             rows * values.card.y + (rows - 1) * values.gap.y};
    Engine::GameObject& grid = FlowUi::Child(canvas, "CarsGrid", gridSize, {0.0f, values.gridY});

    auto& shop = Engine::GameObject::Create("ShopManager").AddComponent<ShopManager>();
    shop.BackButton = Engine::Ref<Engine::Button>(backButton);
    shop.CarsGridRect = Engine::Ref<Engine::GameObject>(grid);
    for (int i = 0; i < count; ++i) {
        const std::string& name = lineUp[static_cast<size_t>(i)].name;
        const Engine::TexturePtr picture =
            Engine::ImageFile::Load(Engine::Assets::Path(PicturePath(i)));
        shop.carsPicked.push_back(MakeShopCard(picture, true, name));
        shop.carsNoPicked.push_back(MakeShopCard(picture, false, name));

        // Row by row from the top left, in the line-up's order.
        const int column = i % values.columns;
        const int row = i / values.columns;
        const glm::vec2 at{column * (values.card.x + values.gap.x) + values.card.x * 0.5f,
                           -(row * (values.card.y + values.gap.y) + values.card.y * 0.5f)};
        Engine::GameObject& car =
            FlowUi::Child(grid, "Car" + std::to_string(i), values.card, at, {0.0f, 1.0f});
        car.AddComponent<Engine::RawImage>().SetTexture(shop.carsNoPicked.back());
        car.AddComponent<Engine::Button>();
        Engine::GameObject& caption = FlowUi::Child(
            car, "Name", values.caption,
            values.captionAt + glm::vec2(values.caption.x * 0.5f, 0.0f), {0.0f, 1.0f});
        FlowUi::Label(caption, name, values.captionFont, values.captionColor)
            .SetAlignment(Engine::TextAnchor::MiddleLeft);
    }
    CreateSoundManager();
    AddRewardSound();
}

} // namespace Scenes
