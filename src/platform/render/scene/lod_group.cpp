/*
 * Keeps a group's renderer references right when its object is cloned. SetLODs records, beside
 * each reference, the path from the group's object down to it; a copy takes both, and Awake
 * follows the path in its own hierarchy to replace references that point outside. PlaceOf writes
 * such a path and Resolve reads it back, so a change to one needs the same change in the other.
 */
#include "platform/render/scene/lod_group.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/scene/registry.h"

#include <algorithm>

namespace Engine {

LODGroup::LODGroup() {
    ComponentRegistry<LODGroup>::Add(this);
}

LODGroup::LODGroup(const LODGroup& other)
    : Cloneable(other), localReferencePoint(other.localReferencePoint), size(other.size),
      m_lods(other.m_lods), m_places(other.m_places) {
    ComponentRegistry<LODGroup>::Add(this);
}

LODGroup::~LODGroup() {
    ComponentRegistry<LODGroup>::Remove(this);
}

const std::vector<LODGroup*>& LODGroup::All() {
    return ComponentRegistry<LODGroup>::Items();
}

void LODGroup::SetLODs(std::vector<LOD> lods) {
    for (size_t i = 1; i < lods.size(); ++i) {
        if (lods[i].screenRelativeTransitionHeight > lods[i - 1].screenRelativeTransitionHeight) {
            Log::Error("LODGroup: level " + std::to_string(i) +
                       " has a higher screen height threshold than the level before it");
            break;
        }
    }
    m_lods = std::move(lods);
    m_places.clear();
    for (const LOD& lod : m_lods) {
        std::vector<Place> places;
        for (const Ref<Drawable>& renderer : lod.renderers) {
            places.push_back(renderer ? PlaceOf(*renderer) : Place{});
        }
        m_places.push_back(std::move(places));
    }
    // An index chosen from the old levels may not exist in the new list.
    m_current = -1;
}

LODGroup::Place LODGroup::PlaceOf(const Drawable& renderer) const {
    Place place;
    const Transform* own = &transform();
    const Transform* at = &renderer.transform();
    // Climbs from the renderer to the group, so indices arrive deepest first: the second child of
    // the first child gives {1, 0}, reversed below to {0, 1}. Running out of parents means the
    // renderer sits elsewhere, and the default place with drawable -1 marks that for Resolve.
    while (at != nullptr && at != own) {
        place.children.push_back(at->GetSiblingIndex());
        at = at->parent();
    }
    if (at == nullptr) {
        return {};
    }
    std::reverse(place.children.begin(), place.children.end());
    const auto drawables = renderer.gameObject().GetComponents<Drawable>();
    const auto found = std::find(drawables.begin(), drawables.end(), &renderer);
    place.drawable = static_cast<int>(found - drawables.begin());
    return place;
}

Drawable* LODGroup::Resolve(const Place& place) const {
    if (place.drawable < 0) {
        return nullptr;
    }
    const Transform* at = &transform();
    for (int index : place.children) {
        // The children may have changed since the path was recorded, so each index is checked
        // before use.
        if (index < 0 || index >= at->childCount()) {
            return nullptr;
        }
        at = &at->GetChild(index);
    }
    const auto drawables = at->gameObject().GetComponents<Drawable>();
    return place.drawable < static_cast<int>(drawables.size())
               ? drawables[static_cast<size_t>(place.drawable)]
               : nullptr;
}

void LODGroup::Awake() {
    const Transform* own = &transform();
    for (size_t level = 0; level < m_lods.size() && level < m_places.size(); ++level) {
        auto& renderers = m_lods[level].renderers;
        for (size_t i = 0; i < renderers.size() && i < m_places[level].size(); ++i) {
            Drawable* current = renderers[i].Raw();
            // Renderers on this object or below it stay as they are. Others are swapped only if
            // their place resolves; otherwise the old reference remains.
            const bool inside = current != nullptr && (&current->transform() == own ||
                                                       current->transform().IsChildOf(*own));
            if (inside) {
                continue;
            }
            if (Drawable* mine = Resolve(m_places[level][i])) {
                renderers[i] = Ref<Drawable>(mine);
            }
        }
    }
}

} // namespace Engine
