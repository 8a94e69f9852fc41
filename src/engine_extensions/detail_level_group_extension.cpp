/*
 * Finds the drawn level by asking the first renderer of each level in list order and stopping at
 * the first visible one.
 */
#include "engine_extensions/detail_level_group_extension.h"

#include "platform/render/scene/drawable.h"
#include "platform/render/scene/lod_group.h"

namespace Brimvale::Core::EngineExtensions {

Engine::Ref<Engine::GameObject>
DetailLevelGroupExtension::GetCurrentLOD(const Engine::LODGroup& group) {
    for (const Engine::LOD& lod : group.GetLODs()) {
        if (lod.renderers.empty()) {
            continue;
        }
        const Engine::Drawable* first = lod.renderers.front().Get();
        // While two levels are drawn at once, the earlier wins: with levels 0 and 1 both visible,
        // level 0's object is returned.
        if (first != nullptr && first->isVisible()) {
            return Engine::Ref<Engine::GameObject>(&first->gameObject());
        }
    }
    return {};
}

} // namespace Brimvale::Core::EngineExtensions
