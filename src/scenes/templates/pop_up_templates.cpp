#include "scenes/templates/pop_up_templates.h"

#include "front_end/exit_pop_up.h"
#include "front_end/setting_pop_up.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/ui/ui.h"
#include "scenes/common/ui_pieces.h"

#include <string>

namespace Scenes {

namespace {

using Engine::UiArt::Palette;
using UiPieces::Child;
using UiPieces::Label;

// Every value of the two pop-ups, in canvas units of the 1080x1920 reference.
struct PopUpValues {
    // Near-black navy, transparent until the opener fades it to 0.75: dims the scene, keeps a hint
    // of it.
    Engine::Color backdrop{0.03f, 0.05f, 0.12f, 0.0f};
    // Dark slate on the panel's near-white: high contrast, softer than black.
    Engine::Color ink{0.17f, 0.24f, 0.31f, 1.0f};

    // A panel 80 % of the screen's width: room for two thumb-sized switches side by side.
    glm::vec2 settingPanel{860.0f, 1000.0f};
    glm::vec2 exitPanel{860.0f, 760.0f};

    // The title ribbon straddles the panel's top edge, as a game's pop-up header does.
    glm::vec2 title{600.0f, 150.0f};
    int titleFont = 72;

    // Round switches well above the 120-unit thumb minimum, a hand's width apart.
    glm::vec2 switchSize{270.0f, 270.0f};
    float switchX = 190.0f; // each side of the centre
    float switchY = 160.0f;
    float labelBelow = 190.0f; // from a switch's centre to its label's
    int labelFont = 54;

    glm::vec2 okButton{460.0f, 160.0f};
    float okButtonY = -320.0f;
    int buttonFont = 68;

    glm::vec2 message{720.0f, 220.0f};
    float messageY = 90.0f;
    int messageFont = 58;
    glm::vec2 choiceButton{330.0f, 160.0f};
    float choiceX = 190.0f;
    float choiceY = -210.0f;
};

// A rounded face with a white bold label filling it.
Engine::Button& FaceButton(Engine::GameObject& parent, const std::string& name, Palette palette,
                           const std::string& text, glm::vec2 size, glm::vec2 position,
                           int fontSize) {
    Engine::GameObject& object = Child(parent, name, size, position);
    auto& face = object.AddComponent<Engine::Image>();
    face.SetSprite(Engine::UiArt::Button(palette));
    face.SetType(Engine::ImageType::Sliced);
    Engine::GameObject& label = Child(object, "Label", size, {0.0f, 0.0f});
    label.GetComponent<Engine::RectTransform>()->Stretch();
    Label(label, text, fontSize, Engine::Color::White());
    return object.AddComponent<Engine::Button>();
}

// The root's look and the panel under it; returns the panel.
Engine::GameObject& Frame(Engine::GameObject& root, const PopUpValues& values, glm::vec2 panelSize,
                          Palette titlePalette, const std::string& title) {
    root.AddComponent<Engine::RectTransform>().Stretch();
    // Takes every tap, so nothing behind the pop-up can be pressed while it is open.
    root.AddComponent<Engine::Image>().SetColor(values.backdrop);

    Engine::GameObject& panel = Child(root, "Panel", panelSize, {0.0f, 0.0f});
    panel.GetComponent<Engine::RectTransform>()->SetLocalScale(glm::vec3(0.0f));
    auto& panelImage = panel.AddComponent<Engine::Image>();
    panelImage.SetSprite(Engine::UiArt::Panel());
    panelImage.SetType(Engine::ImageType::Sliced);

    Engine::GameObject& ribbon = Child(panel, "Title", values.title, {0.0f, 0.0f});
    auto* ribbonRect = ribbon.GetComponent<Engine::RectTransform>();
    ribbonRect->SetAnchorMin({0.5f, 1.0f});
    ribbonRect->SetAnchorMax({0.5f, 1.0f});
    auto& ribbonImage = ribbon.AddComponent<Engine::Image>();
    ribbonImage.SetSprite(Engine::UiArt::Button(titlePalette));
    ribbonImage.SetType(Engine::ImageType::Sliced);
    ribbonImage.SetRaycastTarget(false);
    Engine::GameObject& titleText = Child(ribbon, "Text", values.title, {0.0f, 0.0f});
    titleText.GetComponent<Engine::RectTransform>()->Stretch();
    Label(titleText, title, values.titleFont, Engine::Color::White());
    return panel;
}

Engine::Button& Switch(Engine::GameObject& panel, const PopUpValues& values,
                       const std::string& name, const std::string& labelName,
                       const std::string& label, const Engine::Sprite& picture, float x) {
    Engine::GameObject& object = Child(panel, name, values.switchSize, {x, values.switchY});
    auto& image = object.AddComponent<Engine::Image>();
    image.SetSprite(picture);
    image.SetPreserveAspect(true);
    auto& button = object.AddComponent<Engine::Button>();
    Engine::GameObject& caption = Child(panel, labelName, {values.switchSize.x + 60.0f, 80.0f},
                                        {x, values.switchY - values.labelBelow});
    Label(caption, label, values.labelFont, values.ink);
    return button;
}

void BuildSettingPopUp(Engine::GameObject& root) {
    const PopUpValues values;
    Engine::GameObject& panel = Frame(root, values, values.settingPanel, Palette::Blue, "SETTINGS");
    auto& popUp = root.AddComponent<SettingPopUp>();
    popUp.SoundOn = Engine::UiArt::SoundSwitch(true);
    popUp.SoundOff = Engine::UiArt::SoundSwitch(false);
    popUp.MusicOn = Engine::UiArt::MusicSwitch(true);
    popUp.MusicOff = Engine::UiArt::MusicSwitch(false);
    popUp.soundButton =
        Switch(panel, values, "SoundButton", "SoundLabel", "SOUND", popUp.SoundOn, -values.switchX);
    popUp.musicButton =
        Switch(panel, values, "MusicButton", "MusicLabel", "MUSIC", popUp.MusicOn, values.switchX);
    popUp.okButton = FaceButton(panel, "OkButton", Palette::Green, "OK", values.okButton,
                                {0.0f, values.okButtonY}, values.buttonFont);
}

void BuildBackPopUp(Engine::GameObject& root) {
    const PopUpValues values;
    Engine::GameObject& panel = Frame(root, values, values.exitPanel, Palette::Orange, "EXIT");
    auto& popUp = root.AddComponent<ExitPopUp>();
    Engine::GameObject& message = Child(panel, "Message", values.message, {0.0f, values.messageY});
    Label(message, "Do you really want to leave?", values.messageFont, values.ink)
        .SetWrapping(true);
    popUp.okButton = FaceButton(panel, "OkButton", Palette::Red, "YES", values.choiceButton,
                                {-values.choiceX, values.choiceY}, values.buttonFont);
    popUp.cancelButton =
        FaceButton(panel, "CancelButton", Palette::Green, "NO", values.choiceButton,
                   {values.choiceX, values.choiceY}, values.buttonFont);
}

} // namespace

void RegisterPopUpTemplates() {
    Engine::Resources::Register(kSettingPopUpPath, BuildSettingPopUp);
    Engine::Resources::Register(kBackPopUpPath, BuildBackPopUp);
}

} // namespace Scenes
