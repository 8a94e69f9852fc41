#pragma once
// What every visible component shares: whether a camera drew it in the last rendered frame, its
// world bounds as the renderer last saw them, and its place among transparent things.
// MeshRenderer, LineRenderer and ParticleSystem derive from it; LODGroup levels list them.

#include "platform/core/bounds.h"
#include "platform/core/component.h"

#include <cstdint>
#include <vector>

namespace Engine {

class FrameCuller;
class LodChooser;

class Drawable : public Component {
public:
    Drawable();
    Drawable(const Drawable& other);
    ~Drawable() override;

    // True when some camera drew this in the last rendered frame: it passed the camera's layer
    // mask, its level of detail was the one chosen, and its bounds touched the view. Computed by
    // the renderer every frame, also without a GL context.
    bool isVisible() const { return m_visible; }
    bool WasVisibleLastFrame() const { return m_visible; }
    // World-space box the renderer culled with in the last rendered frame.
    const Bounds& bounds() const { return m_worldBounds; }

    // Transparent things are drawn by ascending order, then from far to near.
    int sortingOrder = 0;

    // Every drawable that exists, in creation order (inactive and destroyed ones included).
    static const std::vector<Drawable*>& All();

private:
    // The renderer's culling and level-of-detail choice write the scratch below.
    friend class FrameCuller;
    friend class LodChooser;

    bool m_visible = false;
    Bounds m_worldBounds;
    // Scratch of the renderer, valid within one Render step.
    bool m_drawable = false;    // active, enabled and holding something to draw this frame
    std::uint8_t m_lodMark = 0; // per camera: 0 in no group, 1 rejected, 2 chosen level
};

} // namespace Engine
