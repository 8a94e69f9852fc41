/*
 * Turns the registered drawables into a frame's list of items with world boxes, then filters that
 * list per camera. Collect fills m_items and Cull, run once per camera after it, fills m_visible
 * with pointers into m_items; a new Collect makes those pointers stale, so Cull has to run again
 * before visible() is read. Marks written on the drawables themselves carry results of both steps.
 */
#include "platform/render/frame_culling.h"

#include "platform/core/game_object.h"
#include "platform/core/mesh.h"
#include "platform/core/transform.h"
#include "platform/render/frustum.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/particle_system.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kMiterReach = 1.5f; // how far past half its width a ribbon corner may reach

} // namespace

void FrameCuller::Collect(bool frame, GpuCache& cache, bool gl) {
    m_items.clear();
    for (Drawable* drawable : Drawable::All()) {
        if (frame) {
            drawable->m_visible = false;
        }
        drawable->m_drawable = false;
        drawable->m_lodMark = 0;
        if (!drawable->isActiveAndEnabled()) {
            continue;
        }
        FrameItem item;
        item.drawable = drawable;
        if (auto* renderer = dynamic_cast<MeshRenderer*>(drawable)) {
            const MeshPtr mesh = renderer->sharedMesh();
            if (!mesh) {
                continue;
            }
            MeshEntry& entry = cache.EntryFor(mesh, gl);
            if (!entry.drawable) {
                continue;
            }
            item.mesh = renderer;
            // The item keeps the entry's address, so the cache must leave it in place while items
            // are in use.
            item.meshEntry = &entry;
            item.meshData = mesh.get();
            item.model = renderer->transform().localToWorldMatrix();
            item.bounds = TransformBounds(entry.bounds, item.model);
        } else if (auto* line = dynamic_cast<LineRenderer*>(drawable)) {
            if (!LineBounds(*line, item.bounds)) {
                continue;
            }
            item.line = line;
        } else if (auto* system = dynamic_cast<ParticleSystem*>(drawable)) {
            if (!ParticleBounds(*system, item.bounds)) {
                continue;
            }
            item.particles = system;
        } else {
            continue;
        }
        // A NaN would fail every `< 0` test in Frustum::Intersects and so count as inside each
        // view.
        if (!Finite(item.bounds.center) || !Finite(item.bounds.extents)) {
            continue;
        }
        drawable->m_worldBounds = item.bounds;
        drawable->m_drawable = true;
        m_items.push_back(item);
    }
}

bool FrameCuller::LineBounds(const LineRenderer& line, Bounds& out) {
    const auto& positions = line.GetPositions();
    if (positions.size() < 2) {
        return false;
    }
    const glm::mat4 toWorld =
        line.useWorldSpace ? glm::mat4(1.0f) : line.transform().localToWorldMatrix();
    // The first finite point starts the box; beginning from 0 would pull the origin into it.
    bool any = false;
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};
    for (const glm::vec3& local : positions) {
        const glm::vec3 p = line.useWorldSpace ? local : glm::vec3(toWorld * glm::vec4(local, 1));
        if (!Finite(p)) {
            continue;
        }
        low = any ? glm::min(low, p) : p;
        high = any ? glm::max(high, p) : p;
        any = true;
    }
    if (!any) {
        return false;
    }
    // The wider end decides for the whole line: widths 0.2 and 0.4 give 0.4 * 0.5 * 1.5 = 0.3 on
    // each side.
    const float reach =
        std::max(std::fabs(line.startWidth), std::fabs(line.endWidth)) * 0.5f * kMiterReach;
    out = Bounds::FromMinMax(low - glm::vec3(reach), high + glm::vec3(reach));
    return true;
}

bool FrameCuller::ParticleBounds(const ParticleSystem& system, Bounds& out) {
    bool any = false;
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};
    for (const Particle& particle : system.particles()) {
        const float half = std::fabs(system.SizeOf(particle)) * 0.5f;
        // Positions are taken as world space, without the system's transform; the box allows half
        // the size in each direction.
        const glm::vec3 p = particle.position;
        if (!Finite(p) || !std::isfinite(half)) {
            continue;
        }
        low = any ? glm::min(low, p - half) : p - half;
        high = any ? glm::max(high, p + half) : p + half;
        any = true;
    }
    if (!any) {
        return false;
    }
    out = Bounds::FromMinMax(low, high);
    return true;
}

bool FrameCuller::InMask(const Camera& camera, const Drawable& drawable) {
    const int layer = drawable.gameObject().layer();
    // A shift outside 0 to 31 is undefined, so a layer out of range passes only with the full
    // mask. Layer 5 with mask 32 gives 32 >> 5 = 1, which is in.
    if (layer < 0 || layer > 31) {
        return camera.cullingMask == Layers::AllLayers;
    }
    return (static_cast<unsigned>(camera.cullingMask) >> static_cast<unsigned>(layer)) & 1u;
}

glm::mat4 FrameCuller::Cull(Camera& camera, float aspect, bool frame) {
    const glm::vec3 eye = camera.transform().position();
    const glm::mat4 viewProj = camera.ProjectionMatrix(aspect) * camera.worldToCameraMatrix();
    const Frustum frustum(viewProj);
    // Cleared for each camera, so one camera's rejection does not carry over; Choose must come
    // after.
    for (FrameItem& item : m_items) {
        item.drawable->m_lodMark = 0;
    }
    LodChooser::Choose(camera, eye);
    m_visible.clear();
    for (FrameItem& item : m_items) {
        Drawable& d = *item.drawable;
        // `shown` is settled before the frustum test, so it stays true for an item merely out of
        // view.
        item.shown = d.m_lodMark != 1 && InMask(camera, d);
        if (!item.shown || !frustum.Intersects(item.bounds)) {
            continue;
        }
        // Set and not cleared here, so being seen by one camera is enough; Collect starts it at
        // false.
        if (frame) {
            d.m_visible = true;
        }
        m_visible.push_back(&item);
    }
    return viewProj;
}

} // namespace Engine
