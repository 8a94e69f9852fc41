#include "scenes/scene_list.h"

#include "platform/core/runtime.h"

namespace Scenes {

void RegisterAll(Engine::Runtime& runtime) {
    // Until the splash scene exists, the game starts in an empty one.
    runtime.RegisterScene("Empty", 0, [] {});
}

} // namespace Scenes
