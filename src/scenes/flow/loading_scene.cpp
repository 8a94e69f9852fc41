#include "scenes/flow/loading_scene.h"

#include "front_end/flow/load_level.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/flow/flow_ui.h"

namespace Scenes {

namespace {

using Engine::UiArt::Palette;

// Every value of the loading screen, in canvas units of the 1080x1920 reference.
struct LoadingValues {
    // The menu's blue: the fade from the menu lands on a screen that belongs with it.
    Palette backdrop = Palette::Blue;
    glm::vec2 title{900.0f, 160.0f};
    float titleY = 160.0f;
    int titleFont = 110;
    // Big and central: on a slow phone this is all the player sees for a moment.
    float spinnerSize = 220.0f;
    float spinnerY = -80.0f;
    glm::vec2 tip{900.0f, 200.0f};
    float tipY = -330.0f;
    int tipFont = 50;
    Engine::Color tipColor{1.0f, 1.0f, 1.0f, 0.88f};
};

} // namespace

void BuildLoading() {
    const LoadingValues values;
    Engine::GameObject& canvas = FlowUi::SceneCanvas(values.backdrop);
    FlowUi::ShadowedTitle(canvas, "Title", "LOADING", values.titleFont, values.title,
                          {0.0f, values.titleY});
    FlowUi::Spinner(canvas, "Spinner", values.spinnerSize, {0.0f, values.spinnerY});
    FlowUi::Label(FlowUi::Child(canvas, "Tip", values.tip, {0.0f, values.tipY}),
                  "Close a loop with your trail to cut the ground away under the police",
                  values.tipFont, values.tipColor)
        .SetWrapping(true);
    CreateSoundManager();
    Engine::GameObject::Create("LoadLevel").AddComponent<LoadLevel>();
}

} // namespace Scenes
