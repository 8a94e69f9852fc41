#include "scenes/ui/ui_scene.h"

#include "front_end/sound_manager.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/common/ui_pieces.h"
#include "scenes/templates/ads/ad_test_panel.h"
#include "scenes/templates/pop_up_templates.h"

#include <string>

namespace Scenes {

namespace {

using Engine::UiArt::Palette;
using UiPieces::Child;
using UiPieces::Label;

// Every value of the scene, in canvas units of the 1080x1920 reference.
struct UiValues {
    Palette backdrop = Palette::Blue; // bright, so the dimmed pop-up backdrop reads over it
    glm::vec2 title{960.0f, 200.0f};
    float titleY = 600.0f; // upper third, clear of the pop-up panels' title ribbons
    int titleFont = 120;
    glm::vec2 subtitle{960.0f, 90.0f};
    float subtitleY = 470.0f;
    int subtitleFont = 52;
    // Big, thumb-friendly buttons in the middle of the screen.
    glm::vec2 button{680.0f, 180.0f};
    float settingsY = 80.0f;
    float exitY = -160.0f;
    int buttonFont = 66;
    float iconSize = 120.0f;
    float iconInset = 110.0f; // from the button's left edge to the icon's centre

    // The pop-up entrance: the backdrop dims over 0.4 s while the panel bounces up to full size.
    float backdropAlpha = 0.75f;
    float openSeconds = 0.4f;
};

Engine::Button& MenuButton(Engine::Transform& canvas, const UiValues& values,
                           const std::string& name, Palette palette, Engine::UiArt::Icon icon,
                           const std::string& text, float y) {
    Engine::GameObject& object = Child(canvas.gameObject(), name, values.button, {0.0f, y});
    auto& face = object.AddComponent<Engine::Image>();
    face.SetSprite(Engine::UiArt::Button(palette));
    face.SetType(Engine::ImageType::Sliced);

    Engine::GameObject& symbol =
        Child(object, "Icon", glm::vec2(values.iconSize), {values.iconInset, 0.0f});
    auto* symbolRect = symbol.GetComponent<Engine::RectTransform>();
    symbolRect->SetAnchorMin({0.0f, 0.5f});
    symbolRect->SetAnchorMax({0.0f, 0.5f});
    auto& picture = symbol.AddComponent<Engine::Image>();
    picture.SetSprite(Engine::UiArt::IconSprite(icon));
    picture.SetRaycastTarget(false);

    // The label fills the face right of the icon.
    Engine::GameObject& label = Child(object, "Label", values.button, {0.0f, 0.0f});
    auto* labelRect = label.GetComponent<Engine::RectTransform>();
    labelRect->Stretch();
    labelRect->SetOffsetMin({values.iconInset + values.iconSize * 0.5f, 0.0f});
    Label(label, text, values.buttonFont);
    return object.AddComponent<Engine::Button>();
}

// Opens each pop-up from its template the way the game's presenter does: over the whole canvas,
// on top of everything on it, fading in and bouncing up.
class PopUpSandbox final : public Engine::Behaviour {
public:
    void Start() override {
        if (settingsButton) {
            settingsButton->onClick.AddListener(this, &PopUpSandbox::OnSettingsClicked);
        }
        if (exitButton) {
            exitButton->onClick.AddListener(this, &PopUpSandbox::OnExitClicked);
        }
    }

    UiValues values;
    Engine::Ref<Engine::Button> settingsButton;
    Engine::Ref<Engine::Button> exitButton;

private:
    void OnSettingsClicked() { Open(kSettingPopUpPath); }
    void OnExitClicked() { Open(kBackPopUpPath); }

    void Open(const char* path) {
        if (SoundManager::Instance) {
            SoundManager::Instance->PlaySound(SoundManager::Instance->buttonClick);
        }
        const Engine::Template* popUpTemplate = Engine::Resources::Load(path);
        Engine::GameObject* canvas = Engine::GameObject::Find("Canvas");
        if (popUpTemplate == nullptr || canvas == nullptr) {
            Engine::Log::Error(std::string("The UI sandbox cannot open ") + path);
            return;
        }
        Engine::GameObject& popUp = Engine::Instantiate(*popUpTemplate, &canvas->transform());
        if (auto* rect = popUp.GetComponent<Engine::RectTransform>()) {
            rect->SetAsLastSibling();
            rect->SetPivot({0.5f, 0.5f});
            rect->Stretch();
            rect->SetLocalScale({1.0f, 1.0f, 0.0f});
        }
        if (auto* backdrop = popUp.GetComponent<Engine::Image>()) {
            Engine::Tween::Fade(*backdrop, values.backdropAlpha, values.openSeconds);
        }
        if (popUp.transform().childCount() > 0) {
            if (auto* panel = popUp.transform()
                                  .GetChild(0)
                                  .gameObject()
                                  .GetComponent<Engine::RectTransform>()) {
                Engine::Tween::Scale(*panel, 1.0f, values.openSeconds)
                    .SetEase(Engine::Ease::OutBounce);
            }
        }
    }
};

} // namespace

void BuildUi() {
    const UiValues values;
    RegisterPopUpTemplates();

    Engine::GameObject& canvasObject = Engine::GameObject::Create("Canvas");
    canvasObject.AddComponent<Engine::RectTransform>();
    canvasObject.AddComponent<Engine::Canvas>();
    canvasObject.AddComponent<Engine::CanvasScaler>();
    canvasObject.AddComponent<Engine::GraphicRaycaster>();
    Engine::Transform& canvas = canvasObject.transform();

    Engine::GameObject& background =
        Child(canvas.gameObject(), "Background", {0.0f, 0.0f}, {0.0f, 0.0f});
    background.GetComponent<Engine::RectTransform>()->Stretch();
    auto& backdrop = background.AddComponent<Engine::Image>();
    backdrop.SetSprite(Engine::UiArt::Backdrop(values.backdrop));
    backdrop.SetRaycastTarget(false);

    Label(Child(canvas.gameObject(), "Title", values.title, {0.0f, values.titleY}), "BRIMVALE",
          values.titleFont);
    Label(Child(canvas.gameObject(), "Subtitle", values.subtitle, {0.0f, values.subtitleY}),
          "Pop-up sandbox", values.subtitleFont)
        .SetColor({1.0f, 1.0f, 1.0f, 0.85f});

    auto& sandbox = canvasObject.AddComponent<PopUpSandbox>();
    sandbox.settingsButton =
        MenuButton(canvas, values, "SettingsButton", Palette::Orange, Engine::UiArt::Icon::Settings,
                   "SETTINGS", values.settingsY);
    sandbox.exitButton = MenuButton(canvas, values, "ExitButton", Palette::Red,
                                    Engine::UiArt::Icon::Close, "EXIT", values.exitY);

    CreateSoundManager();
    // The splash's advert managers and the advert test panel, so every advert kind and in-house
    // pop-up can be shown and closed here too.
    CreateAdvertManagers();
    CreateAdTestPanel(canvas);
}

} // namespace Scenes
