/*
 * Draws a batch of 2D quads into the default framebuffer, on top of what it already holds. All
 * quads go to the GPU in one stream upload, then neighbours with equal texture and clip are drawn
 * together by index range. Quads are never reordered, so a later quad paints over an earlier one.
 * The pass sets the GL state it needs itself and ends by setting fixed values, not by restoring
 * the caller's.
 */
#include "platform/render/overlay_pass.h"

#include "platform/render/gl_context.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_shaders.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>

namespace Engine {

namespace {

// Each quad takes four vertices and six indices, so quad i starts at index i * 6, which the draw
// offsets rely on. The second quad has base 4 and gets 4, 5, 6 and 4, 6, 7.
void FillStream(const std::vector<Draw2D::Quad>& quads, FrameStreams& streams) {
    streams.vertices.clear();
    streams.indices.clear();
    for (const Draw2D::Quad& quad : quads) {
        const auto base = static_cast<std::uint32_t>(streams.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            const glm::vec2& p = quad.corners[static_cast<std::size_t>(corner)];
            streams.vertices.push_back(MakeStream(glm::vec3(p, 0.0f), quad.color,
                                                  quad.uv[static_cast<std::size_t>(corner)]));
        }
        streams.indices.insert(streams.indices.end(),
                               {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    streams.UploadStream();
}

// The rectangle grows outwards to whole pixels: x 10.4 with width 5.2 gives 10 to 16, a width of
// 6. A negative size becomes 0, because glScissor refuses negative ones.
void Clip(const std::optional<Draw2D::Rect>& clip) {
    if (!clip) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    const auto x = static_cast<GLint>(std::floor(clip->x));
    const auto y = static_cast<GLint>(std::floor(clip->y));
    glScissor(x, y, std::max(0, static_cast<GLint>(std::ceil(clip->x + clip->width)) - x),
              std::max(0, static_cast<GLint>(std::ceil(clip->y + clip->height)) - y));
}

} // namespace

void DrawBatch2D(const Draw2D& batch, int width, int height, GlContext& context,
                 FrameStreams& streams, GpuCache& cache, Renderer::FrameStats& stats) {
    const auto& quads = batch.quads();
    context.BindDefaultFramebuffer();
    glViewport(0, 0, width, height);
    // The framebuffer and viewport are already set here, so an empty batch leaves them bound too.
    if (quads.empty()) {
        return;
    }
    FillStream(quads, streams);

    // One unit is one pixel with y = 0 at the bottom row, the same origin glScissor counts from,
    // so quads and clips share coordinates.
    const glm::mat4 pixels = glm::orthoLH_NO(0.0f, static_cast<float>(width), 0.0f,
                                             static_cast<float>(height), -1.0f, 1.0f);
    streams.UseStreamProgram(pixels);
    streams.SetStreamMode(RenderShaders::kStreamTextured);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(streams.streamVao());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5 over
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t i = 0; i < quads.size();) {
        std::size_t end = i + 1;
        while (end < quads.size() && quads[end].texture == quads[i].texture &&
               quads[end].clip == quads[i].clip) {
            ++end;
        }
        glBindTexture(GL_TEXTURE_2D, cache.TextureFor(quads[i].texture));
        Clip(quads[i].clip);
        // The offset is in bytes: a run of quads 2 to 4 draws 18 indices from byte 2 * 6 * 4 = 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - i) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(i * 6 * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<std::int64_t>((end - i) * 2);
        i = end;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

} // namespace Engine
