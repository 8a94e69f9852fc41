#include "scenes/scene_list.h"

#include "front_end/flow/scene_fader.h"
#include "platform/core/runtime.h"
#include "scenes/drive/drive_scene.h"
#include "scenes/flow/loading_scene.h"
#include "scenes/flow/main_menu_scene.h"
#include "scenes/flow/persistent_managers.h"
#include "scenes/flow/splash_scene.h"
#include "scenes/level/level_scene.h"
#include "scenes/shop/shop_scene.h"
#include "scenes/ui/ui_scene.h"

#include <string>
#include <utility>

namespace Scenes {

namespace {

// Every scene but the splash makes the managers the splash would have made, when they are
// missing, before its own objects: a run started in any scene (--scene) works as after the
// splash, and after the splash they exist and nothing is made. `prepare` starts, before them,
// the scene's own work that runs beside their set-up.
void Register(Engine::Runtime& runtime, std::string name, Engine::SceneBuilder build,
              Engine::SceneBuilder prepare = {}) {
    runtime.RegisterScene(std::move(name), static_cast<int>(runtime.scenes().size()),
                          [build = std::move(build), prepare = std::move(prepare)] {
                              if (prepare) {
                                  prepare();
                              }
                              CreateMissingPersistentManagers();
                              build();
                          });
}

} // namespace

void RegisterAll(Engine::Runtime& runtime) {
    // The store-move notice fades on through the scene fader.
    SceneFader::ConnectStoreNotice();

    // The game's scenes in build order; the flow relies on the splash being first and the main
    // menu second (the exit pop-up quits there), on the loading scene right after the menu, then
    // the level "1" and the shop "skins".
    runtime.RegisterScene(kSplashSceneName, 0, BuildSplash);
    Register(runtime, kMainMenuSceneName, BuildMainMenu);
    Register(runtime, kLoadingSceneName, BuildLoading);
    Register(
        runtime, kLevelSceneName, [] { BuildLevel(); }, PrepareLevel);
    Register(runtime, kShopSceneName, BuildShop);
    // Sandboxes after the game's own scenes: reached only with --scene.
    Register(runtime, kDriveSceneName, BuildDrive);
    Register(runtime, kUiSceneName, BuildUi);
}

} // namespace Scenes
