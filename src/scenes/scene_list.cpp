#include "scenes/scene_list.h"

#include "platform/core/runtime.h"
#include "scenes/drive/drive_scene.h"
#include "scenes/ui/ui_scene.h"

namespace Scenes {

void RegisterAll(Engine::Runtime& runtime) {
    // Until the splash scene exists, the game starts in an empty one.
    runtime.RegisterScene("Empty", 0, [] {});
    // Sandboxes after the game's own scenes: reached only with --scene.
    runtime.RegisterScene(kDriveSceneName, static_cast<int>(runtime.scenes().size()), BuildDrive);
    runtime.RegisterScene(kUiSceneName, static_cast<int>(runtime.scenes().size()), BuildUi);
}

} // namespace Scenes
