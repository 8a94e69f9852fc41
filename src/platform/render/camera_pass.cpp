#include "platform/render/camera_pass.h"

#include "platform/core/transform.h"
#include "platform/render/frame_culling.h"
#include "platform/render/frustum.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/lit_pass.h"
#include "platform/render/render_gl.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/drawable.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/shadow_pass.h"
#include "platform/render/transparent_pass.h"

#include <algorithm>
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
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    }
    case Camera::ClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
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

// Every mesh's instance, opaque ones first; returns where the transparent ones start.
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
    kit.streams.UploadInstances();
    return firstLayered;
}

// A tiled mesh drawn once: only its tiles in view.
void DrawTiles(DrawKit& kit, const MeshEntry& mesh, const glm::mat4& model,
               const Frustum& frustum) {
    std::vector<MeshTiles::Run> runs;
    mesh.tiles.Visible(frustum, model, runs);
    for (const MeshTiles::Run& run : runs) {
        glDrawElementsInstanced(
            GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(run.first) * sizeof(GLuint)), 1);
        ++kit.stats.drawCalls;
        kit.stats.triangles += run.count / 3;
    }
}

void DrawOpaque(DrawKit& kit, const std::vector<Opaque>& opaque, const glm::mat4& viewProj) {
    const Frustum frustum(viewProj);
    for (std::size_t i = 0; i < opaque.size();) {
        std::size_t end = i + 1;
        while (end < opaque.size() && opaque[end].item->meshEntry == opaque[i].item->meshEntry &&
               opaque[end].state == opaque[i].state) {
            ++end;
        }
        kit.lit.UseSurface(opaque[i].state, opaque[i].item->mesh->material, kit.cache);
        const MeshEntry& mesh = *opaque[i].item->meshEntry;
        kit.streams.BindInstances(mesh.vao, i);
        if (!mesh.tiles.empty() && end - i == 1) {
            DrawTiles(kit, mesh, opaque[i].item->model, frustum);
            i = end;
            continue;
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - i));
        ++kit.stats.drawCalls;
        kit.stats.triangles += mesh.triangles * static_cast<std::int64_t>(end - i);
        i = end;
    }
}

} // namespace

void DrawCamera(DrawKit& kit, const Camera& camera, const glm::mat4& viewProj, float aspect,
                FrameCuller& culled, const DrawTarget& target) {
    const Light* light = Light::main();
    SunSetup sun;
    if (light != nullptr && light->shadows && light->intensity > 0.0f &&
        light->shadowStrength > 0.0f) {
        sun = kit.shadow.Draw(camera, *light, aspect, culled.items(), kit.cache, kit.streams,
                              kit.stats);
    }
    ClearTarget(camera, target);

    std::vector<Opaque> opaque;
    std::vector<Layered> layered;
    const glm::vec3 eye = camera.transform().position();
    SortVisible(culled.visible(), eye, sun.shadows, opaque, layered);
    const std::size_t firstLayered = UploadMeshes(kit, opaque, layered);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW); // clockwise from the front, as meshes are wound in left-handed axes
    glCullFace(GL_BACK);
    kit.lit.Setup(camera, viewProj, sun, kit.shadow.map(), kit.cache.white());
    DrawOpaque(kit, opaque, viewProj);
    if (!layered.empty()) {
        DrawLayered(kit, camera, viewProj, sun, layered, firstLayered);
    }
}

} // namespace Engine
