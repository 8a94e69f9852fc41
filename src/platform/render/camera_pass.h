#pragma once
// Drawing one camera's view after it was culled: the sun's shadow map, the clear, opaque meshes
// in instanced batches of one mesh and one surface, then the transparent things far to near.
// Internal to the renderer (it includes GL).

#include "platform/render/renderer.h"

#include <GLES3/gl3.h>
#include <functional>
#include <glm/mat4x4.hpp>

namespace Engine {

class FrameCuller;
class FrameStreams;
class GpuCache;
class LitPass;
class ShadowPass;
struct Ribbon;

// The GL state and caches the passes draw with, owned by the renderer.
struct DrawKit {
    GpuCache& cache;
    FrameStreams& streams;
    LitPass& lit;
    ShadowPass& shadow;
    Ribbon& ribbon;
    Renderer::FrameStats& stats;
};

// Where a view goes: the context's own framebuffer (0) or a picture's.
struct DrawTarget {
    GlContext& context;
    GLuint framebuffer = 0;
    // The screen is opaque; a picture keeps the background's alpha (a car on nothing).
    bool keepAlpha = false;
    int width = 1;
    int height = 1;
};

// `whileShadowsDraw` runs while the rasteriser's threads draw the shadow map (CPU work of the
// frame that needs no GL), or before the view is drawn when there is no shadow map.
void DrawCamera(DrawKit& kit, const Camera& camera, const glm::mat4& viewProj, float aspect,
                FrameCuller& culled, const DrawTarget& target,
                const std::function<void()>& whileShadowsDraw = {});

} // namespace Engine
