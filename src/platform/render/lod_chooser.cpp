/*
 * Marks which level of each enabled LOD group should be drawn, judged by how much of the view's
 * height the group fills. Choose takes a centre and size from MeasureGroup, walks the levels in
 * order, and records the outcome in the group and as a mark on each renderer it lists. Marks only
 * rise here (2 in a chosen level, 1 when listed only in others), so they have to be back at 0
 * before the next call.
 */
#include "platform/core/transform.h"
#include "platform/render/frame_culling.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/lod_group.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>

namespace Engine {

// The group's centre and size: its own when it has a size, else the box around its renderers
// that hold something to draw this frame.
LodChooser::Measure LodChooser::MeasureGroup(const LODGroup& group) {
    Measure m;
    if (group.size > 0.0f) {
        const glm::vec3 scale = glm::abs(group.transform().lossyScale());
        m.center = group.transform().TransformPoint(group.localReferencePoint);
        m.size = group.size * std::max({scale.x, scale.y, scale.z});
        m.measured = true;
        return m;
    }
    Bounds all;
    for (const LOD& lod : group.GetLODs()) {
        for (const Ref<Drawable>& renderer : lod.renderers) {
            const Drawable* d = renderer.Get();
            if (d == nullptr || !d->m_drawable) {
                continue;
            }
            if (!m.measured) {
                all = d->m_worldBounds;
            } else {
                all.Encapsulate(d->m_worldBounds.min());
                all.Encapsulate(d->m_worldBounds.max());
            }
            m.measured = true;
        }
    }
    const glm::vec3 extent = all.size();
    m.center = all.center;
    m.size = std::max({extent.x, extent.y, extent.z});
    return m;
}

void LodChooser::Choose(const Camera& camera, const glm::vec3& eye) {
    const float tanHalf =
        std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
    for (LODGroup* group : LODGroup::All()) {
        if (!group->isActiveAndEnabled()) {
            continue;
        }
        const auto& lods = group->GetLODs();
        const Measure m = MeasureGroup(*group);
        int chosen = -1;
        if (m.measured) {
            const float distance = glm::length(m.center - eye);
            // With a 60 degree view tanHalf is about 0.577, so size 2 at distance 10 gives 2 / (2
            // * 10 * 0.577), about 0.17. An eye at the centre counts as infinitely large, which
            // avoids a division by zero.
            const float relative = distance > 1e-4f ? m.size / (2.0f * distance * tanHalf)
                                                    : std::numeric_limits<float>::infinity();
            // The first threshold reached wins, so thresholds need to fall from level to level:
            // 0.17 against 0.5 and 0.1 picks level 1. Below the last one `chosen` stays -1.
            for (std::size_t i = 0; i < lods.size(); ++i) {
                if (relative >= lods[i].screenRelativeTransitionHeight) {
                    chosen = static_cast<int>(i);
                    break;
                }
            }
        }
        group->m_current = chosen;
        for (std::size_t i = 0; i < lods.size(); ++i) {
            for (const Ref<Drawable>& renderer : lods[i].renderers) {
                Drawable* d = renderer.Get();
                if (d == nullptr) {
                    continue;
                }
                if (static_cast<int>(i) == chosen) {
                    d->m_lodMark = 2;
                } else if (d->m_lodMark == 0) {
                    d->m_lodMark = 1;
                }
            }
        }
    }
}

} // namespace Engine
