#pragma once
// The frame's 2D batch drawn over the scene into the context's framebuffer: quads in screen
// pixels, runs of one texture and one clip per draw call. Internal to the renderer.

#include "platform/render/renderer.h"

namespace Engine {

class FrameStreams;
class GpuCache;

void DrawBatch2D(const Draw2D& batch, int width, int height, GlContext& context,
                 FrameStreams& streams, GpuCache& cache, Renderer::FrameStats& stats);

} // namespace Engine
