#pragma once
// The sun's shadow map: the opaque casters the camera could see, drawn from the sun into a depth
// texture that the lit pass samples. Internal to the renderer (it includes GL).

#include "platform/core/bounds.h"
#include "platform/render/renderer.h"

#include <GLES3/gl3.h>
#include <glm/mat4x4.hpp>
#include <vector>

namespace Engine {

class FrameStreams;
class GpuCache;
class Light;
struct FrameItem;

// What the lit pass needs of the shadow map; no shadows when nothing cast one.
struct SunSetup {
    bool shadows = false;
    glm::mat4 shadowMatrix{1.0f};           // world to the map's 0..1 texture space and depth
    float texel = 0.0f;                     // one texel of the map in texture space
    float normalOffset = 0.0f;              // metres the lookup moves along the normal against acne
    glm::vec3 direction{0.0f, -1.0f, 0.0f}; // the way the light travels
    std::vector<Bounds> casters;            // world boxes of what was drawn into the map
};

class ShadowPass {
public:
    static constexpr int kMapSize = 2048; // texels on a side

    bool InitProgram();
    // The map and its framebuffer; leaves the context's framebuffer bound. False, with the reason
    // logged, when the framebuffer is not usable.
    bool InitMap(GlContext& context);
    void DeleteGl();
    void ForgetGl();
    GLuint map() const { return m_map; }

    // Draws the map for `camera` (after it was culled) and says how to read it.
    SunSetup Draw(const Camera& camera, const Light& light, float aspect,
                  std::vector<FrameItem>& items, GpuCache& cache, FrameStreams& streams,
                  Renderer::FrameStats& stats);

private:
    struct LightView {
        glm::mat4 viewProj{1.0f};
        float radius = 0.0f; // metres covered on each side of the map's centre
    };
    static LightView Fit(const Camera& camera, const Light& light, float aspect);

    // Texels of the map, ends excluded.
    struct TexelRect {
        int x0 = 0, y0 = 0, x1 = kMapSize, y1 = kMapSize;
    };
    static TexelRect Covered(const std::vector<FrameItem*>& casters, const glm::mat4& viewProj);

    GLuint m_program = 0;
    GLint m_viewProj = -1;
    // Where the last map's casters were drawn: all else still holds the cleared depth, so only
    // this is cleared again (a whole clear of the map costs a CPU rasteriser more than its
    // casters).
    TexelRect m_dirty;
    GLuint m_map = 0;
    GLuint m_framebuffer = 0;
};

} // namespace Engine
