#pragma once
// Culling: which drawables hold something to draw this frame, with their world bounds, and
// which of them a camera sees through its view, its layer mask and its levels of detail. Runs
// with or without GL.

#include "platform/core/bounds.h"

#include <glm/mat4x4.hpp>
#include <vector>

namespace Engine {

class Camera;
class Drawable;
class GpuCache;
class LODGroup;
class LineRenderer;
class Mesh;
class MeshRenderer;
class ParticleSystem;
struct MeshEntry;

// One drawable in this frame, with what its kind needs.
struct FrameItem {
    Drawable* drawable = nullptr;
    MeshRenderer* mesh = nullptr;
    LineRenderer* line = nullptr;
    ParticleSystem* particles = nullptr;
    MeshEntry* meshEntry = nullptr;
    const Mesh* meshData = nullptr; // held by the renderer's MeshFilter through the frame
    glm::mat4 model{1.0f};
    Bounds bounds;
    // For the last culled camera: in its layer mask and not a level of detail it rejected.
    bool shown = false;
};

class FrameCuller {
public:
    // Gathers the frame's items. `frame`: the frame's own pass, which starts every drawable's
    // visibility afresh; pictures drawn between frames leave it as the frame left it. `gl` as in
    // GpuCache::EntryFor.
    void Collect(bool frame, GpuCache& cache, bool gl);
    // Chooses the levels of detail for the camera and fills visible() with what it draws;
    // `frame` marks those as visible. Returns the camera's view-projection.
    glm::mat4 Cull(Camera& camera, float aspect, bool frame);

    std::vector<FrameItem>& items() { return m_items; }
    const std::vector<FrameItem*>& visible() const { return m_visible; }

private:
    static bool LineBounds(const LineRenderer& line, Bounds& out);
    static bool ParticleBounds(const ParticleSystem& system, Bounds& out);
    static bool InMask(const Camera& camera, const Drawable& drawable);

    std::vector<FrameItem> m_items;
    std::vector<FrameItem*> m_visible;
};

// Levels of detail: each enabled group picks the first level whose threshold its height on
// screen reaches, and marks its drawables chosen or rejected for the camera.
class LodChooser {
public:
    static void Choose(const Camera& camera, const glm::vec3& eye);

private:
    struct Measure {
        glm::vec3 center{0.0f};
        float size = 0.0f; // metres
        bool measured = false;
    };
    static Measure MeasureGroup(const LODGroup& group);
};

} // namespace Engine
