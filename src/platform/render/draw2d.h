#pragma once
// The 2D batch the UI draws through, so it never touches GL: quads in screen pixels (origin at
// the lower left, y up, as touches are), each with a colour and an optional texture, drawn after
// the 3D scene in the order they were added, blended by alpha.
//
// The renderer asks every registered Overlay to fill the batch once per frame, after the cameras
// drew; without a GL context the batch is still filled (and kept until the next frame), so UI
// tests can read what would be drawn.

#include "platform/core/color.h"
#include "platform/render/scene/texture.h"

#include <array>
#include <glm/vec2.hpp>
#include <optional>
#include <vector>

namespace Engine {

class Draw2D {
public:
    struct Rect {
        float x = 0.0f; // left, pixels
        float y = 0.0f; // bottom, pixels
        float width = 0.0f;
        float height = 0.0f;
        bool operator==(const Rect&) const = default;
    };
    // Corners in order: lower left, lower right, upper right, upper left.
    using Corners = std::array<glm::vec2, 4>;
    struct Quad {
        Corners corners;
        Corners uv; // texture coordinates of each corner, (0, 0) the picture's top left
        Color color;
        TexturePtr texture; // null: plain colour
        std::optional<Rect> clip;
    };

    // The picture upright over the rectangle: `uv` picks a part of it in texture coordinates.
    void DrawRect(const Rect& rect, const Color& color, const TexturePtr& texture = nullptr,
                  const Rect& uv = {0.0f, 0.0f, 1.0f, 1.0f});
    // Any four corners: rotated and scaled panels, spinners. A fully transparent colour adds
    // nothing.
    void DrawQuad(const Corners& corners, const Color& color, const TexturePtr& texture = nullptr,
                  const Corners& uv = {glm::vec2{0, 1}, glm::vec2{1, 1}, glm::vec2{1, 0},
                                       glm::vec2{0, 0}});

    // Quads added from here on are cut to `rect` (scrolling lists, masks) until cleared.
    void SetClipRect(const Rect& rect) { m_clip = rect; }
    void ClearClipRect() { m_clip.reset(); }

    // Size of the target in pixels for this frame.
    int width() const { return m_width; }
    int height() const { return m_height; }

    const std::vector<Quad>& quads() const { return m_quads; }
    // The renderer starts each frame's batch with this.
    void Begin(int width, int height);

private:
    std::vector<Quad> m_quads;
    std::optional<Rect> m_clip;
    int m_width = 0;
    int m_height = 0;
};

// Something that draws over the 3D scene every frame (the UI's canvases).
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void DrawOverlay(Draw2D& draw) = 0;
};

} // namespace Engine
