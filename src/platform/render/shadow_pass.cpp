/*
 * Renders scene depth from the sun's side into a square texture and describes to the lit pass how
 * to sample it. For each frame, Draw fits an orthographic view around the shadowed part of the
 * camera's view, picks and groups the casters, clears what the previous map had drawn, and draws
 * one instanced call per mesh. The rectangle in m_dirty carries over between frames and must cover
 * every texel that may hold old depth. InitProgram and InitMap have to succeed before Draw.
 */
#include "platform/render/shadow_pass.h"

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/frame_culling.h"
#include "platform/render/frustum.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_shaders.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Engine {

bool ShadowPass::InitProgram() {
    m_program = LinkProgram(RenderShaders::kDepthVertex, RenderShaders::kDepthFragment, "depth");
    if (m_program == 0) {
        return false;
    }
    m_viewProj = glGetUniformLocation(m_program, "u_viewProj");
    return true;
}

bool ShadowPass::InitMap(GlContext& context) {
    // The default rectangle is the whole map, so the first Draw clears all of it.
    m_dirty = {}; // the new texture holds anything
    glGenTextures(1, &m_map);
    glBindTexture(GL_TEXTURE_2D, m_map);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, kMapSize, kMapSize);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of the depth test instead of the
    // depth, and linear filtering blends those results into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_map, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    context.BindDefaultFramebuffer();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: the shadow map framebuffer is not usable (status " +
                   GlErrorText(status) + ")");
        return false;
    }
    return true;
}

// Needs the context to be current. The members keep their old names until ForgetGl or a new init
// replaces them.
void ShadowPass::DeleteGl() {
    glDeleteProgram(m_program);
    glDeleteTextures(1, &m_map);
    glDeleteFramebuffers(1, &m_framebuffer);
}

// Makes no GL calls, so it also works when the context and its objects are already gone.
void ShadowPass::ForgetGl() {
    m_program = m_map = m_framebuffer = 0;
    m_dirty = {};
}

// Projects the eight corners of each caster's box into texels and takes the rectangle around them
// all. For example, -0.5 in clip space lands on (-0.25 + 0.5) * 2048 = 512.
ShadowPass::TexelRect ShadowPass::Covered(const std::vector<FrameItem*>& casters,
                                          const glm::mat4& viewProj) {
    glm::vec2 low(1e30f), high(-1e30f);
    for (const FrameItem* item : casters) {
        const Bounds& box = item->bounds;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                                 (corner & 4) != 0 ? 1.0f : -1.0f);
            const glm::vec4 clip = viewProj * glm::vec4(box.center + sign * box.extents, 1.0f);
            const glm::vec2 texel =
                (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * static_cast<float>(kMapSize);
            low = glm::min(low, texel);
            high = glm::max(high, texel);
        }
    }
    // Limits that are not finite cannot be turned into integers; the whole map costs a larger
    // clear but leaves no old depth behind.
    if (!std::isfinite(low.x + low.y + high.x + high.y)) {
        return {}; // the whole map
    }
    // A texel is drawn when its centre is inside a triangle, and every triangle is in its box.
    const glm::vec2 size(static_cast<float>(kMapSize));
    // One texel of margin on each side absorbs rounding: 512.3 to 600.2 becomes 511 to 602.
    const glm::vec2 from = glm::clamp(glm::floor(low) - 1.0f, glm::vec2(0.0f), size);
    const glm::vec2 to = glm::clamp(glm::ceil(high) + 1.0f, glm::vec2(0.0f), size);
    // Casters wholly outside the map clamp to an empty rectangle, and the next clear touches
    // nothing.
    if (!(from.x < to.x && from.y < to.y)) {
        return {0, 0, 0, 0};
    }
    return {static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
            static_cast<int>(to.y)};
}

// Returns an orthographic view along the light that encloses the camera's view from the near plane
// to the shadow distance.
ShadowPass::LightView ShadowPass::Fit(const Camera& camera, const Light& light, float aspect) {
    const glm::vec3 direction = glm::normalize(light.transform().forward());
    // The sphere around the part of the view that gets shadows: it does not change size as the
    // camera turns, so the shadow map's texels stay put.
    const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
    // The far end stays at least one metre past the near one, so the range never collapses: near
    // 0.3 with a shadow distance of 0 gives 1.3.
    const float farPlane = std::clamp(light.shadowDistance, nearPlane + 1.0f,
                                      std::max(camera.farClipPlane, nearPlane + 1.0f));
    const float tanHalf =
        std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
    const glm::mat4 toWorld = camera.cameraToWorldMatrix();
    glm::vec3 corners[8];
    int at = 0;
    for (float depth : {nearPlane, farPlane}) {
        const float h = depth * tanHalf;
        const float w = h * aspect;
        for (float sy : {-1.0f, 1.0f}) {
            for (float sx : {-1.0f, 1.0f}) {
                corners[at++] = glm::vec3(toWorld * glm::vec4(sx * w, sy * h, depth, 1.0f));
            }
        }
    }
    glm::vec3 center{0.0f};
    for (const glm::vec3& c : corners) {
        center += c / 8.0f;
    }
    float radius = 0.0f;
    for (const glm::vec3& c : corners) {
        radius = std::max(radius, glm::length(c - center));
    }
    // Rounding up to whole metres hides tiny float differences between frames, which would
    // otherwise change the size of a texel and defeat the snapping below.
    radius = std::ceil(radius);
    // Casters behind the view (tall things between the sun and the ground) still count.
    const float back = radius + 60.0f;
    // A light that is almost vertical is nearly parallel to the y axis, from which no sideways
    // direction can be derived, so z takes over as up.
    const glm::vec3 up = std::fabs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(center - direction * back, center, up);
    glm::mat4 projection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, back + radius);
    // Snap to whole texels so still shadows do not crawl as the camera moves.
    const glm::vec4 origin = projection * view * glm::vec4(0, 0, 0, 1);
    // Measures where the world origin falls in texels from the map's centre. At 300.4 the
    // projection shifts by -0.4 texel, so the origin, and with it the whole grid, sits on whole
    // texels.
    const glm::vec2 texels = glm::vec2(origin) * (kMapSize * 0.5f);
    const glm::vec2 snap = (glm::round(texels) - texels) / (kMapSize * 0.5f);
    projection[3][0] += snap.x;
    projection[3][1] += snap.y;
    return {projection * view, radius};
}

// After drawing, the map's framebuffer and viewport stay set and face culling stays off, so the
// next pass must set its own.
SunSetup ShadowPass::Draw(const Camera& camera, const Light& light, float aspect,
                          std::vector<FrameItem>& items, GpuCache& cache, FrameStreams& streams,
                          Renderer::FrameStats& stats) {
    SunSetup sun;
    const LightView fit = Fit(camera, light, aspect);
    const Frustum lightFrustum(fit.viewProj);

    streams.instances.clear();
    struct Batch {
        MeshEntry* mesh;
        std::size_t first;
        std::size_t count;
    };
    std::vector<FrameItem*> casters;
    for (FrameItem& item : items) {
        if (item.mesh == nullptr || !item.mesh->castShadows || item.mesh->material.transparent ||
            !item.shown || !lightFrustum.Intersects(item.bounds)) {
            continue;
        }
        casters.push_back(&item);
    }
    if (casters.empty()) {
        // The map is untouched here, so m_dirty must keep describing the last one drawn. The
        // result says there are no shadows and leaves its other fields at their defaults.
        return sun;
    }
    // Brings equal meshes together so that each needs a single batch; the loop below compares only
    // with the last one.
    std::stable_sort(casters.begin(), casters.end(), [](const FrameItem* a, const FrameItem* b) {
        return a->meshEntry < b->meshEntry;
    });
    std::vector<Batch> batches;
    for (FrameItem* item : casters) {
        stats.uploadBytes +=
            static_cast<std::int64_t>(cache.UploadMesh(*item->meshData, *item->meshEntry));
        if (batches.empty() || batches.back().mesh != item->meshEntry) {
            // Three casters of one mesh followed by two of another give the batches (first 0,
            // count 3) and (first 3, count 2).
            batches.push_back({item->meshEntry, streams.instances.size(), 0});
        }
        streams.instances.push_back(MakeInstance(item->model, Color::White()));
        ++batches.back().count;
    }
    streams.UploadInstances();

    if (GlContext* context = GlContext::Current()) {
        context->FinishSoftwareDrawing();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kMapSize, kMapSize);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Depth writes must be on before the clear, since glClear obeys the depth mask.
    glDepthMask(GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    // Limits the clear to what the previous map drew. The scissor goes off again before drawing,
    // or casters that moved out of the old rectangle would be cut.
    glScissor(m_dirty.x0, m_dirty.y0, m_dirty.x1 - m_dirty.x0, m_dirty.y1 - m_dirty.y0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Replaced only after the clear has used the old value; the other way round, old shadows would
    // remain where casters have left.
    m_dirty = Covered(casters, fit.viewProj);
    // Both faces: open meshes (the ground) shadow as well as closed ones.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep surfaces, so that a lit surface
    // does not shadow itself.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(m_program);
    glUniformMatrix4fv(m_viewProj, 1, GL_FALSE, glm::value_ptr(fit.viewProj));
    for (const Batch& batch : batches) {
        streams.BindInstances(batch.mesh->vao, batch.first);
        glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(batch.count));
        ++stats.drawCalls;
        stats.triangles += batch.mesh->triangles * static_cast<std::int64_t>(batch.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);

    // Maps -1..1 to 0..1 on all three axes: the scale applies first, then the shift.
    const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    sun.shadows = true;
    sun.direction = glm::normalize(light.transform().forward());
    sun.casters.reserve(casters.size());
    for (const FrameItem* item : casters) {
        sun.casters.push_back(item->bounds);
    }
    sun.shadowMatrix = toTexture * fit.viewProj;
    sun.texel = 1.0f / static_cast<float>(kMapSize);
    // One and a half texels in metres: a radius of 40 gives 80 / 2048 * 1.5, about 0.059.
    sun.normalOffset = 2.0f * fit.radius / static_cast<float>(kMapSize) * 1.5f;
    return sun;
}

} // namespace Engine
