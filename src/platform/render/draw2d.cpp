#include "platform/render/draw2d.h"

namespace Engine {

void Draw2D::DrawRect(const Rect& rect, const Color& color, const TexturePtr& texture,
                      const Rect& uv) {
    const float left = rect.x;
    const float right = rect.x + rect.width;
    const float bottom = rect.y;
    const float top = rect.y + rect.height;
    // The picture's top row (v = uv.y) goes to the top edge of the rectangle.
    const float u0 = uv.x;
    const float u1 = uv.x + uv.width;
    const float vTop = uv.y;
    const float vBottom = uv.y + uv.height;
    DrawQuad(
        {glm::vec2{left, bottom}, glm::vec2{right, bottom}, glm::vec2{right, top},
         glm::vec2{left, top}},
        color, texture,
        {glm::vec2{u0, vBottom}, glm::vec2{u1, vBottom}, glm::vec2{u1, vTop}, glm::vec2{u0, vTop}});
}

void Draw2D::DrawQuad(const Corners& corners, const Color& color, const TexturePtr& texture,
                      const Corners& uv) {
    if (color.a <= 0.0f) {
        return; // nothing to see; keeps invisible UI from costing draw work
    }
    m_quads.push_back({corners, uv, color, texture, m_clip});
}

void Draw2D::Begin(int width, int height) {
    m_quads.clear();
    m_clip.reset();
    m_width = width;
    m_height = height;
}

} // namespace Engine
