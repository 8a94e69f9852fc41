#include "scenes/flow/splash_scene.h"

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "ads/notification_for_push_service.h"
#include "front_end/flow/splash_screen_script.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/flow/flow_ui.h"
#include "scenes/flow/persistent_managers.h"

namespace Scenes {

namespace {

using Engine::UiArt::Palette;

// Every value of the splash, in canvas units of the 1080x1920 reference.
struct SplashValues {
    // The scene after the splash: the main menu, by the name the flow knows it by.
    const char* sceneToLoad = "MainMenu";
    // Strong and warm, so the white name reads at a glance.
    Palette backdrop = Palette::Orange;
    // The name a little above the middle, as a logo sits: the eye lands there first.
    glm::vec2 title{1060.0f, 260.0f};
    float titleY = 180.0f;
    int titleFont = 180;
    glm::vec2 tagline{960.0f, 90.0f};
    float taglineY = 10.0f;
    int taglineFont = 50;
    Engine::Color taglineColor{1.0f, 1.0f, 1.0f, 0.9f};
    // A small spinner low on the screen: something moves while the configuration is fetched,
    // without drawing the eye from the name.
    float spinnerSize = 150.0f;
    float spinnerY = 330.0f; // from the bottom edge
    glm::vec2 loadingText{600.0f, 70.0f};
    float loadingTextY = 200.0f; // from the bottom edge
    int loadingFont = 44;
};

} // namespace

void BuildSplash() {
    const SplashValues values;
    RegisterAllPopUpTemplates();

    // The canvas first: the store-move notice opens on it.
    Engine::GameObject& canvas = FlowUi::SceneCanvas(values.backdrop);
    FlowUi::ShadowedTitle(canvas, "Title", "BRIMVALE", values.titleFont, values.title,
                          {0.0f, values.titleY});
    FlowUi::Label(FlowUi::Child(canvas, "Tagline", values.tagline, {0.0f, values.taglineY}),
                  "CUT THE GROUND. LOSE THE COPS.", values.taglineFont, values.taglineColor);
    FlowUi::Spinner(canvas, "Spinner", values.spinnerSize, {0.0f, values.spinnerY}, {0.5f, 0.0f});
    FlowUi::Label(FlowUi::Child(canvas, "LoadingText", values.loadingText,
                                {0.0f, values.loadingTextY}, {0.5f, 0.0f}),
                  "LOADING", values.loadingFont, values.taglineColor);

    // The managers of the whole run, in the order the others need them: the configuration, the
    // adverts that read it, the sound.
    Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
    Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
    CreateSoundManager();
    Engine::GameObject::Create("PushNotifications").AddComponent<NotificationForPushService>();
    Engine::GameObject::Create("GAManager").AddComponent<GAManager>();

    auto& splash = Engine::GameObject::Create("SplashScreen").AddComponent<SplashScreenScript>();
    splash.sceneToLoad = values.sceneToLoad;
}

} // namespace Scenes
