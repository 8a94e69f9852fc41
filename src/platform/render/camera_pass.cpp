#include "platform/render/camera_pass.h"

#include "platform/core/transform.h"
#include "platform/render/frame_culling.h"
#include "platform/render/frustum.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/lit_pass.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_shaders.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/drawable.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/transparent_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

namespace Engine {

namespace {

struct Opaque {
    FrameItem* item;
    SurfaceState state;
};

void ClearTarget(const Camera& camera, const DrawTarget& target) {
    target.context.FinishSoftwareDrawing();
    if (target.framebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    } else {
        target.context.BindDefaultFramebuffer();
    }
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (camera.clearFlags) {
    case Camera::ClearFlags::SolidColor: {
        const Color& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, target.keepAlpha ? c.a : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | kClearDepth);
        break;
    }
    case Camera::ClearFlags::Depth:
        glClear(kClearDepth);
        break;
    case Camera::ClearFlags::Nothing:
        break;
    }
}

// Opaque meshes sorted into batches; everything else by sorting order, then far to near.
void SortVisible(const std::vector<FrameItem*>& visible, const glm::vec3& eye, bool shadows,
                 std::vector<Opaque>& opaque, std::vector<Layered>& layered) {
    for (FrameItem* item : visible) {
        if (item->mesh != nullptr && !item->mesh->material.transparent) {
            opaque.push_back(
                {item, StateOf(item->mesh->material, item->mesh->receiveShadows, shadows)});
        } else {
            layered.push_back({item, glm::length(item->bounds.center - eye)});
        }
    }
    std::stable_sort(opaque.begin(), opaque.end(), [](const Opaque& a, const Opaque& b) {
        if (a.item->meshEntry != b.item->meshEntry) {
            return a.item->meshEntry < b.item->meshEntry;
        }
        if (a.state.flags != b.state.flags) {
            return a.state.flags < b.state.flags;
        }
        return a.state.texture < b.state.texture;
    });
    std::stable_sort(layered.begin(), layered.end(), [](const Layered& a, const Layered& b) {
        if (a.item->drawable->sortingOrder != b.item->drawable->sortingOrder) {
            return a.item->drawable->sortingOrder < b.item->drawable->sortingOrder;
        }
        return a.distance > b.distance;
    });
}

// Every mesh's instance, opaque ones first, and the meshes that changed; returns where the
// transparent ones start. The instances are sent with FrameStreams::UploadInstances.
std::size_t UploadMeshes(DrawKit& kit, const std::vector<Opaque>& opaque,
                         const std::vector<Layered>& layered) {
    std::vector<Instance>& instances = kit.streams.instances;
    instances.clear();
    for (const Opaque& entry : opaque) {
        instances.push_back(MakeInstance(entry.item->model, entry.item->mesh->material.color));
    }
    const std::size_t firstLayered = instances.size();
    for (const Layered& entry : layered) {
        if (entry.item->mesh != nullptr) {
            instances.push_back(MakeInstance(entry.item->model, entry.item->mesh->material.color));
        }
    }
    std::size_t sent = 0;
    for (const Opaque& entry : opaque) {
        sent += kit.cache.UploadMesh(*entry.item->meshData, *entry.item->meshEntry);
    }
    for (const Layered& entry : layered) {
        if (entry.item->mesh != nullptr) {
            sent += kit.cache.UploadMesh(*entry.item->meshData, *entry.item->meshEntry);
        }
    }
    kit.stats.uploadBytes += static_cast<std::int64_t>(sent);
    return firstLayered;
}

void DrawRuns(DrawKit& kit, const std::vector<MeshTiles::Run>& runs) {
    for (const MeshTiles::Run& run : runs) {
        glDrawElementsInstanced(
            GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(run.first) * sizeof(GLuint)), 1);
        ++kit.stats.drawCalls;
        kit.stats.triangles += run.count / 3;
    }
}

// Pixels of the target, origin at the bottom left, ends excluded.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelRect&) const = default;
};

// The rectangle holding every pixel where a caster's shadow may fall on a receiver that reaches
// down to `floorY`: each caster's box swept along the light down to that height. The whole
// target when that cannot be bounded (a low sun, a sweep reaching behind the eye).
PixelRect ShadowReach(const SunSetup& sun, const glm::mat4& viewProj, const Frustum& view,
                      float floorY, int width, int height) {
    const PixelRect whole{0, 0, width, height};
    const glm::vec3 down = sun.direction;
    if (!(down.y < -0.05f)) {
        return whole;
    }
    // The filter's taps and the lookup's step along the normal read a few texels past a
    // caster's outline.
    const float margin = sun.normalOffset * 4.0f + 0.05f;
    glm::vec2 low(1e30f), high(-1e30f);
    bool any = false;
    for (Bounds box : sun.casters) {
        box.extents += glm::vec3(margin);
        glm::vec3 points[16];
        Bounds swept = box;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                                 (corner & 4) != 0 ? 1.0f : -1.0f);
            const glm::vec3 top = box.center + sign * box.extents;
            const float along = std::max(0.0f, (top.y - floorY) / -down.y);
            points[corner] = top;
            points[corner + 8] = top + down * along;
            swept.Encapsulate(points[corner + 8]);
        }
        if (!view.Intersects(swept)) {
            continue;
        }
        for (const glm::vec3& point : points) {
            const glm::vec4 clip = viewProj * glm::vec4(point, 1.0f);
            if (!(clip.w > 1e-3f)) {
                return whole;
            }
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            low = glm::min(low, ndc);
            high = glm::max(high, ndc);
            any = true;
        }
    }
    if (!any) {
        return {};
    }
    const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    const glm::vec2 from = glm::clamp((low * 0.5f + 0.5f) * size - 2.0f, glm::vec2(0.0f), size);
    const glm::vec2 to = glm::clamp((high * 0.5f + 0.5f) * size + 2.0f, glm::vec2(0.0f), size);
    PixelRect reach{static_cast<int>(std::floor(from.x)), static_cast<int>(std::floor(from.y)),
                    static_cast<int>(std::ceil(to.x)), static_cast<int>(std::ceil(to.y))};
    return reach.empty() ? PixelRect{} : reach;
}

// Part of a tiled mesh's draw: its tiles seen through `rect` (the whole target unscissored
// when `scissor` is off), with the shadowed program or the surface's own.
struct TileSet {
    PixelRect rect;
    bool scissor = false;
    bool shadowed = false;
    std::vector<MeshTiles::Run> runs;
};

// The tiles seen through `rect`, to be drawn into it alone.
TileSet TilesIn(const MeshEntry& mesh, const glm::mat4& model, const glm::mat4& viewProj,
                const PixelRect& rect, bool shadowed, int width, int height) {
    TileSet set{rect, true, shadowed, {}};
    // The view narrowed to the rectangle, so only its tiles are sent.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float halfX = static_cast<float>(rect.x1 - rect.x0) / w;
    const float halfY = static_cast<float>(rect.y1 - rect.y0) / h;
    const float midX = static_cast<float>(rect.x0 + rect.x1) / w - 1.0f;
    const float midY = static_cast<float>(rect.y0 + rect.y1) / h - 1.0f;
    glm::mat4 crop(1.0f);
    crop[0][0] = 1.0f / halfX;
    crop[1][1] = 1.0f / halfY;
    crop[3][0] = -midX / halfX;
    crop[3][1] = -midY / halfY;
    mesh.tiles.Visible(Frustum(crop * viewProj), model, set.runs);
    return set;
}

// How a tiled mesh is drawn, worked out before the target is cleared. A receiver of shadows:
// the pixels a shadow may reach with the shadowed program, the rest with the surface's own,
// which skips the shadow map (whose lookups a CPU rasteriser pays on every pixel) and every
// branch its flags skip. Anything else with its own program.
std::vector<TileSet> PlanTiles(const Opaque& entry, const glm::mat4& viewProj,
                               const Frustum& frustum, const SunSetup& sun,
                               const DrawTarget& target) {
    const MeshEntry& mesh = *entry.item->meshEntry;
    const glm::mat4& model = entry.item->model;
    const PixelRect whole{0, 0, target.width, target.height};
    std::vector<TileSet> sets;
    const bool shadowed = (entry.state.flags & RenderShaders::kShadows) != 0;
    const PixelRect reach = shadowed
                                ? ShadowReach(sun, viewProj, frustum, entry.item->bounds.min().y,
                                              target.width, target.height)
                                : PixelRect{};
    if (!shadowed || reach == whole) {
        sets.push_back({whole, false, shadowed, {}});
        mesh.tiles.Visible(frustum, model, sets.back().runs);
        return sets;
    }
    if (reach.empty()) {
        sets.push_back(TilesIn(mesh, model, viewProj, whole, false, target.width, target.height));
        return sets;
    }
    sets.push_back(TilesIn(mesh, model, viewProj, reach, true, target.width, target.height));
    const PixelRect around[] = {{0, 0, target.width, reach.y0},
                                {0, reach.y1, target.width, target.height},
                                {0, reach.y0, reach.x0, reach.y1},
                                {reach.x1, reach.y0, target.width, reach.y1}};
    for (const PixelRect& rect : around) {
        if (!rect.empty()) {
            sets.push_back(
                TilesIn(mesh, model, viewProj, rect, false, target.width, target.height));
        }
    }
    return sets;
}

void DrawTileSets(DrawKit& kit, const Opaque& entry, const std::vector<TileSet>& sets) {
    for (const TileSet& set : sets) {
        kit.lit.UseSurface(entry.state, entry.item->mesh->material, kit.cache,
                           set.shadowed ? LitProgram::Shared : LitProgram::Own);
        if (set.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(set.rect.x0, set.rect.y0, set.rect.x1 - set.rect.x0,
                      set.rect.y1 - set.rect.y0);
        }
        DrawRuns(kit, set.runs);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Where the batch starting at `i` ends: one mesh with one surface.
std::size_t BatchEnd(const std::vector<Opaque>& opaque, std::size_t i) {
    std::size_t end = i + 1;
    while (end < opaque.size() && opaque[end].item->meshEntry == opaque[i].item->meshEntry &&
           opaque[end].state == opaque[i].state) {
        ++end;
    }
    return end;
}

// A tiled mesh is large (the ground, what covers most of the screen) and drawn once.
bool Tiled(const std::vector<Opaque>& opaque, std::size_t i, std::size_t end) {
    return !opaque[i].item->meshEntry->tiles.empty() && end - i == 1;
}

// The tile sets of each tiled batch, by the batch's first entry.
std::vector<std::vector<TileSet>> PlanOpaque(const std::vector<Opaque>& opaque,
                                             const glm::mat4& viewProj, const SunSetup& sun,
                                             const DrawTarget& target) {
    const Frustum frustum(viewProj);
    std::vector<std::vector<TileSet>> plans(opaque.size());
    for (std::size_t i = 0; i < opaque.size();) {
        const std::size_t end = BatchEnd(opaque, i);
        if (Tiled(opaque, i, end)) {
            plans[i] = PlanTiles(opaque[i], viewProj, frustum, sun, target);
        }
        i = end;
    }
    return plans;
}

void DrawOpaque(DrawKit& kit, const std::vector<Opaque>& opaque,
                const std::vector<std::vector<TileSet>>& plans) {
    for (std::size_t i = 0; i < opaque.size();) {
        const std::size_t end = BatchEnd(opaque, i);
        const MeshEntry& mesh = *opaque[i].item->meshEntry;
        kit.streams.BindInstances(mesh.vao, i);
        if (Tiled(opaque, i, end)) {
            DrawTileSets(kit, opaque[i], plans[i]);
            i = end;
            continue;
        }
        kit.lit.UseSurface(opaque[i].state, opaque[i].item->mesh->material, kit.cache);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - i));
        ++kit.stats.drawCalls;
        kit.stats.triangles += mesh.triangles * static_cast<std::int64_t>(end - i);
        i = end;
    }
}

} // namespace

void DrawCamera(DrawKit& kit, const Camera& camera, const glm::mat4& viewProj, float aspect,
                FrameCuller& culled, const DrawTarget& target,
                const std::function<void()>& whileShadowsDraw) {
    const Light* light = Light::main();
    SunSetup sun;
    if (light != nullptr && light->shadows && light->intensity > 0.0f &&
        light->shadowStrength > 0.0f) {
        sun = kit.shadow.Draw(camera, *light, aspect, culled.items(), kit.cache, kit.streams,
                              kit.stats);
    }
    // A CPU rasteriser's threads take most of a millisecond to draw even a small shadow map,
    // waking and meeting twice: the batches and lists are made meanwhile, and the clear waits.
    target.context.FlushSoftwareDrawing();
    std::vector<Opaque> opaque;
    std::vector<Layered> layered;
    const glm::vec3 eye = camera.transform().position();
    SortVisible(culled.visible(), eye, sun.shadows, opaque, layered);
    const std::size_t firstLayered = UploadMeshes(kit, opaque, layered);
    const std::vector<std::vector<TileSet>> plans = PlanOpaque(opaque, viewProj, sun, target);
    if (whileShadowsDraw) {
        whileShadowsDraw();
    }
    ClearTarget(camera, target);
    kit.streams.UploadInstances();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW); // clockwise from the front, as meshes are wound in left-handed axes
    glCullFace(GL_BACK);
    kit.lit.Setup(camera, viewProj, sun, kit.shadow.map(), kit.cache.white());
    DrawOpaque(kit, opaque, plans);
    if (!layered.empty()) {
        DrawLayered(kit, camera, viewProj, sun, layered, firstLayered);
    }
}

} // namespace Engine
