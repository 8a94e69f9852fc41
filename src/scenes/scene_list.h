#pragma once
// The game's scenes in build order.

namespace Engine {
class Runtime;
}

namespace Scenes {

void RegisterAll(Engine::Runtime& runtime);

} // namespace Scenes
