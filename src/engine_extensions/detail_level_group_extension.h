#pragma once
// Which level of detail of a group is on screen: the wheel views follow that level's wheels.

#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace Engine {
class LODGroup;
}

namespace Brimvale::Core::EngineExtensions {

class DetailLevelGroupExtension {
public:
    DetailLevelGroupExtension() = delete;

    // The scene object of the first renderer of the first level (most detailed first) whose first
    // renderer some camera drew in the last rendered frame; empty when no level was drawn. Only a
    // level's first renderer is asked: it stands for the whole level. A level without renderers,
    // or whose first renderer is gone, counts as not drawn.
    static Engine::Ref<Engine::GameObject> GetCurrentLOD(const Engine::LODGroup& group);
};

} // namespace Brimvale::Core::EngineExtensions
