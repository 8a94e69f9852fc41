#pragma once
// The renderer: the engine system that draws every camera's view of the loaded scenes.
//
// Each frame, in the runtime's Render step, for every active, enabled camera by ascending depth:
//   1. culling: each drawable's world bounds against the camera's view and layer mask;
//   2. level of detail: each LOD group picks its level by its height on screen;
//   3. visibility: every drawable learns whether some camera drew it (Drawable::isVisible);
//   4. with a GL context: the sun's shadow map, opaque meshes (instanced by mesh and material),
//      then transparent meshes, lines and particles from far to near.
// Steps 1 to 3 run with or without GL, so game code that asks what is visible works in tests.
// After the cameras, the registered overlays fill the 2D batch, which is drawn over the scene.
// Without a GL context the renderer says so once in the log and draws nothing.
//
// Particle systems are stepped in LateFrame, by the frame's scaled time. GPU copies of meshes
// and textures follow their version() and are released at the safe point once their mesh or
// texture is gone, so nothing grows across scene loads.

#include "platform/core/system.h"
#include "platform/render/draw2d.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Camera;
class GlContext;
class Scene;

class Renderer final : public System {
public:
    // Draws into `context` when given (it must outlive the renderer); with null the renderer
    // only culls and computes visibility.
    explicit Renderer(GlContext* context = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A context is there and the renderer's GL set-up worked.
    bool hasGl() const;
    // Off: frames are still culled, their levels of detail chosen and visibility set, but no
    // draw call is issued (a run that asks for no picture). Pictures asked for by
    // RenderToTexture are still drawn. On by default.
    void SetDrawing(bool drawing);
    bool drawing() const;
    // Pixels of the target: the context's drawable, or Engine::Screen's size without one.
    int width() const;
    int height() const;

    // Overlays are not owned; each frame they fill the 2D batch in the order they were added.
    void AddOverlay(Overlay& overlay);
    void RemoveOverlay(Overlay& overlay);
    // The batch of the last frame (filled with or without GL).
    const Draw2D& draw2D() const;

    // The last frame's pixels, RGBA8, top row first, width() * height() * 4 bytes. Empty, with an
    // error logged, without GL. In a window, read before the frame is presented.
    std::vector<std::uint8_t> ReadPixels();
    // The last frame as a PNG file (opaque); false, with the reason logged, on failure.
    bool SaveScreenshotPng(const std::string& path);

    // What `camera` sees, drawn now into a picture of its own size (shop pictures of the car
    // models). The camera need not be enabled; the frame's visibility is left as it was, and a
    // background colour with alpha 0 leaves a transparent background. Null, with the reason
    // logged, without GL or for sizes outside 1..4096.
    TexturePtr RenderToTexture(Camera& camera, int width, int height);

    struct FrameStats {
        int cameras = 0;
        int visible = 0;   // drawables some camera drew (each counted once)
        int drawCalls = 0; // GL draw calls, shadow pass and 2D batch included
        std::int64_t triangles = 0;
        std::int64_t uploadBytes = 0; // mesh vertices and indices sent to the GPU
    };
    const FrameStats& lastFrame() const;
    // Meshes and textures the renderer keeps (GPU copies and bounds); tests of reload soaks
    // read these.
    int cachedMeshCount() const;
    int cachedTextureCount() const;

    void LateFrame(float deltaTime) override;
    void Render() override;
    void SafePoint() override;
    void SceneUnloaded(Scene& scene) override;
    void EndFrame() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Engine
