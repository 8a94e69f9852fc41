/*
 * Draws see-through meshes, lines and particles over the finished opaque picture, in the order the
 * caller's list gives. BuildStream first turns all lines and particles into one shared vertex and
 * index stream and uploads it once. DrawLayered then walks the same list, drawing meshes with the
 * lit program and the rest from their ranges in the stream, and switches state only when the kind
 * changes. The ranges run parallel to the list, so both walks must use the same order.
 */
#include "platform/render/transparent_pass.h"

#include "platform/core/transform.h"
#include "platform/render/camera_pass.h"
#include "platform/render/frame_culling.h"
#include "platform/render/frustum.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/lit_pass.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_shaders.h"
#include "platform/render/ribbon.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/particle_system.h"
#include "platform/render/shadow_pass.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <utility>

namespace Engine {

namespace {

// Where one layered thing sits in the stream.
struct StreamRange {
    // Counted in indices, not bytes; DrawRange converts.
    std::size_t firstIndex;
    std::size_t indexCount;
    int mode;
    bool additive;
};

void AppendRibbon(const LineRenderer& line, const glm::vec3& eye, Ribbon& ribbon,
                  FrameStreams& streams) {
    ribbon.Clear();
    BuildRibbon(line, eye, ribbon);
    // The ribbon numbers its vertices from 0, so its indices shift by what is already in the
    // stream: with 8 vertices there, index 2 becomes 10.
    const auto base = static_cast<std::uint32_t>(streams.vertices.size());
    for (const RibbonVertex& v : ribbon.vertices) {
        streams.vertices.push_back(MakeStream(v.position, v.color, v.uv));
    }
    for (std::uint32_t index : ribbon.indices) {
        streams.indices.push_back(base + index);
    }
}

// Adds one square per visible particle, spanned by the camera's right and up axes so that it faces
// the view.
void AppendParticles(const ParticleSystem& system, const Transform& view, const glm::vec3& eye,
                     FrameStreams& streams) {
    const glm::vec3 right = view.right();
    const glm::vec3 up = view.up();
    const glm::vec3 forward = view.forward();
    // Far particles first, so near smoke covers far smoke.
    std::vector<std::pair<float, const Particle*>> order;
    order.reserve(system.particles().size());
    for (const Particle& particle : system.particles()) {
        // Depth is measured along the view direction, not as distance from the eye, which suits
        // squares that are all parallel to the screen.
        order.emplace_back(glm::dot(particle.position - eye, forward), &particle);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, particle] : order) {
        const Color color = system.ColorOf(*particle);
        const float half = system.SizeOf(*particle) * 0.5f;
        // Written as a negated comparison so that a NaN size is skipped as well.
        if (color.a <= 0.0f || !(half > 0.0f) || !Finite(particle->position)) {
            continue;
        }
        const glm::vec3 p = particle->position;
        const glm::vec3 r = right * half;
        const glm::vec3 u = up * half;
        const auto base = static_cast<std::uint32_t>(streams.vertices.size());
        streams.vertices.push_back(MakeStream(p - r - u, color, {0.0f, 0.0f}));
        streams.vertices.push_back(MakeStream(p + r - u, color, {1.0f, 0.0f}));
        streams.vertices.push_back(MakeStream(p + r + u, color, {1.0f, 1.0f}));
        streams.vertices.push_back(MakeStream(p - r + u, color, {0.0f, 1.0f}));
        // Two triangles share the diagonal from the lower left corner to the upper right one.
        streams.indices.insert(streams.indices.end(),
                               {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// Lines and particles as one stream of camera-facing geometry, in drawing order.
std::vector<StreamRange> BuildStream(DrawKit& kit, const Camera& camera,
                                     const std::vector<Layered>& layered) {
    FrameStreams& streams = kit.streams;
    streams.vertices.clear();
    streams.indices.clear();
    std::vector<StreamRange> ranges(layered.size(), StreamRange{0, 0, 0, false});
    const Transform& view = camera.transform();
    const glm::vec3 eye = view.position();
    for (std::size_t i = 0; i < layered.size(); ++i) {
        const FrameItem& item = *layered[i].item;
        if (item.line != nullptr) {
            ranges[i] = {
                streams.indices.size(), 0,
                item.line->glow ? RenderShaders::kStreamGlow : RenderShaders::kStreamRibbon, false};
            AppendRibbon(*item.line, eye, kit.ribbon, streams);
        } else if (item.particles != nullptr) {
            ranges[i] = {streams.indices.size(), 0, RenderShaders::kStreamSoftDisc,
                         item.particles->blend == ParticleSystem::Blend::Additive};
            AppendParticles(*item.particles, view, eye, streams);
        }
        // An entry that added nothing ends with a count of 0 and is skipped later. For a mesh the
        // number has no meaning, as DrawLayered takes its mesh branch before looking at the range.
        ranges[i].indexCount = streams.indices.size() - ranges[i].firstIndex;
    }
    streams.UploadStream();
    return ranges;
}

// Alpha has its own factors so that the target's coverage adds up: 0.25 over an opaque 1 gives
// 0.25 + 0.75 = 1, where weighting the source by its own alpha would give 0.8125.
void BlendOver() {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Must run again after any mesh, since drawing one leaves another program and vertex array in use.
void UseStream(DrawKit& kit, const glm::mat4& viewProj) {
    kit.streams.UseStreamProgram(viewProj);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, kit.cache.white());
    glBindVertexArray(kit.streams.streamVao());
    glDisable(GL_CULL_FACE);
    // Lines lie on the ground they mark; pulling them forward keeps them on top.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
}

void DrawMesh(DrawKit& kit, const FrameItem& item, const SunSetup& sun, std::size_t instance) {
    // Set for each mesh because an additive particle range may have come just before it.
    BlendOver();
    const SurfaceState state = StateOf(item.mesh->material, item.mesh->receiveShadows, sun.shadows);
    kit.lit.UseSurface(state, item.mesh->material, kit.cache);
    kit.streams.BindInstances(item.meshEntry->vao, instance);
    // Just one instance per call: grouping equal meshes would break the drawing order.
    glDrawElementsInstanced(GL_TRIANGLES, item.meshEntry->indexCount, GL_UNSIGNED_INT, nullptr, 1);
    ++kit.stats.drawCalls;
    kit.stats.triangles += item.meshEntry->triangles;
}

void DrawRange(DrawKit& kit, const StreamRange& range) {
    if (range.additive) {
        // Adds light to the colour and leaves the target's alpha as it is.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else {
        BlendOver();
    }
    kit.streams.SetStreamMode(range.mode);
    // The offset is in bytes, so a range that starts at index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(range.firstIndex * sizeof(std::uint32_t)));
    ++kit.stats.drawCalls;
    kit.stats.triangles += static_cast<std::int64_t>(range.indexCount / 3);
}

} // namespace

// The meshes in `layered` must have their instances already uploaded, one after another from
// `firstInstance` and in the same order.
void DrawLayered(DrawKit& kit, const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
                 const std::vector<Layered>& layered, std::size_t firstInstance) {
    const std::vector<StreamRange> ranges = BuildStream(kit, camera, layered);

    glEnable(GL_BLEND);
    BlendOver();
    // See-through things do not write depth, so none of them hides another that is drawn later.
    glDepthMask(GL_FALSE);
    std::size_t instance = firstInstance;
    // A list of mesh, mesh, line, mesh sets up the lit program, the stream and the lit program
    // again: three switches for four draws.
    enum class Program { None, Lit, Stream } program = Program::None;
    for (std::size_t i = 0; i < layered.size(); ++i) {
        const FrameItem& item = *layered[i].item;
        if (item.mesh != nullptr) {
            if (program != Program::Lit) {
                kit.lit.Setup(camera, viewProj, sun, kit.shadow.map(), kit.cache.white());
                // The forward pull set for the stream would otherwise shift the depth of the
                // meshes too.
                glDisable(GL_POLYGON_OFFSET_FILL);
                program = Program::Lit;
            }
            // Only meshes advance the counter; lines and particles have no instance.
            DrawMesh(kit, item, sun, instance++);
            continue;
        }
        if (ranges[i].indexCount == 0) {
            continue;
        }
        if (program != Program::Stream) {
            UseStream(kit, viewProj);
            program = Program::Stream;
        }
        DrawRange(kit, ranges[i]);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Depth writes go back on, as a later depth clear would have no effect without them.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace Engine
