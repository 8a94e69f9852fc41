#include "scenes/flow/main_menu_scene.h"

#include "front_end/flow/main_menu_script.h"
#include "front_end/global_variables.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/render/image_io.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/ui.h"
#include "scenes/cars/car_pictures.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/flow/flow_ui.h"
#include "scenes/sound/sound_pieces.h"

#include <filesystem>
#include <string>
#include <utility>

namespace Scenes {

namespace {

using Engine::UiArt::Icon;
using Engine::UiArt::Palette;

// Every value of the menu, in canvas units of the 1080x1920 reference (the canvas matches the
// screen's width, so taller phones get more room above and below).
struct MainMenuValues {
    Palette backdrop = Palette::Blue; // calm and bright behind the green play button
    glm::vec2 title{1000.0f, 240.0f};
    float titleY = 620.0f; // upper part: the name first, then the one thing to do
    int titleFont = 170;
    glm::vec2 tagline{900.0f, 80.0f};
    float taglineY = 490.0f;
    int taglineFont = 52;
    Engine::Color taglineColor{1.0f, 1.0f, 1.0f, 0.85f};

    // The car in use between the name and play, as a showroom shows it (its shop picture).
    glm::vec2 heroCar{450.0f, 300.0f}; // the pictures' 3:2
    float heroCarY = 285.0f;

    // Play is the biggest thing on screen, in the middle where a thumb rests.
    glm::vec2 playButton{720.0f, 230.0f};
    float playY = -20.0f;
    int playFont = 96;
    float playIconSize = 140.0f;
    float playIconInset = 130.0f;

    // Three square buttons a thumb's width apart, each with its caption under it.
    float squareSize = 220.0f;
    float squareSpacing = 300.0f; // centre to centre
    float squaresY = -350.0f;
    float squareIconSize = 130.0f;
    glm::vec2 caption{280.0f, 70.0f};
    float captionBelow = 160.0f; // from a button's centre to its caption's
    int captionFont = 44;

    // The exit button in the top left corner, away from play, as phone games put it.
    float exitSize = 150.0f;
    glm::vec2 exitFromCorner{115.0f, -115.0f};
    float exitIconSize = 96.0f;

    // A quiet link above the bottom banner (about 150 units high on a 9:16 phone).
    glm::vec2 policyLink{520.0f, 120.0f}; // a thumb-high target round the small text
    float policyFromBottom = 250.0f;
    int policyFont = 42;
    Engine::Color policyColor{1.0f, 1.0f, 1.0f, 0.8f};
};

struct SquareButton {
    const char* name;
    const char* caption;
    Palette palette;
    Icon icon;
    void (MainMenuScript::*handler)();
};

} // namespace

void BuildMainMenu() {
    const MainMenuValues values;
    Engine::GameObject& canvas = FlowUi::SceneCanvas(values.backdrop);
    FlowUi::ShadowedTitle(canvas, "Title", "BRIMVALE", values.titleFont, values.title,
                          {0.0f, values.titleY});
    FlowUi::Label(FlowUi::Child(canvas, "Tagline", values.tagline, {0.0f, values.taglineY}),
                  "CAR CHASE", values.taglineFont, values.taglineColor);

    // The stored car when it has a picture, else the first car's.
    int car = Engine::Settings().GetInt(SettingsKeys::PlayerCar, 0);
    if (car < 0 || !std::filesystem::exists(Engine::Assets::Path(PicturePath(car)))) {
        car = 0;
    }
    if (Engine::TexturePtr picture =
            Engine::ImageFile::Load(Engine::Assets::Path(PicturePath(car)))) {
        auto& hero = FlowUi::Child(canvas, "HeroCar", values.heroCar, {0.0f, values.heroCarY})
                         .AddComponent<Engine::RawImage>();
        hero.SetTexture(std::move(picture));
        hero.SetRaycastTarget(false);
    }

    auto& menu = Engine::GameObject::Create("MainMenu").AddComponent<MainMenuScript>();

    FlowUi::ButtonLook play;
    play.palette = Palette::Green;
    play.label = "PLAY";
    play.fontSize = values.playFont;
    play.hasIcon = true;
    play.icon = Icon::Play;
    play.iconSize = values.playIconSize;
    play.iconInset = values.playIconInset;
    FlowUi::FaceButton(canvas, "PlayButton", play, values.playButton, {0.0f, values.playY})
        .onClick.AddListener(&menu, &MainMenuScript::OnPlayClick);

    const SquareButton squares[] = {
        {"RateButton", "RATE", Palette::Yellow, Icon::Star, &MainMenuScript::OnRateClick},
        {"ShareButton", "SHARE", Palette::Purple, Icon::Share, &MainMenuScript::OnShareClick},
        {"SettingsButton", "SETTINGS", Palette::Orange, Icon::Settings,
         &MainMenuScript::OnSettingsClick},
    };
    float x = -values.squareSpacing;
    for (const SquareButton& square : squares) {
        FlowUi::ButtonLook look;
        look.palette = square.palette;
        look.hasIcon = true;
        look.icon = square.icon;
        look.iconSize = values.squareIconSize;
        FlowUi::FaceButton(canvas, square.name, look, glm::vec2(values.squareSize),
                           {x, values.squaresY})
            .onClick.AddListener(&menu, square.handler);
        FlowUi::Label(FlowUi::Child(canvas, std::string(square.name) + "Caption", values.caption,
                                    {x, values.squaresY - values.captionBelow}),
                      square.caption, values.captionFont);
        x += values.squareSpacing;
    }

    FlowUi::ButtonLook exit;
    exit.palette = Palette::Red;
    exit.hasIcon = true;
    exit.icon = Icon::Close;
    exit.iconSize = values.exitIconSize;
    FlowUi::FaceButton(canvas, "BackButton", exit, glm::vec2(values.exitSize),
                       values.exitFromCorner, {0.0f, 1.0f})
        .onClick.AddListener(&menu, &MainMenuScript::OnBackClick);

    // A text link: the label itself takes the tap.
    Engine::GameObject& policy = FlowUi::Child(canvas, "PolicyButton", values.policyLink,
                                               {0.0f, values.policyFromBottom}, {0.5f, 0.0f});
    FlowUi::Label(policy, "Privacy Policy", values.policyFont, values.policyColor)
        .SetRaycastTarget(true);
    policy.AddComponent<Engine::Button>().onClick.AddListener(&menu,
                                                              &MainMenuScript::OnPolicyClick);

    CreateSoundManager();
    AddMenuMusic();
}

} // namespace Scenes
