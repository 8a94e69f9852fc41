/*
 * Turns sprites and textures into quads in screen pixels. Each Populate chooses a layout rectangle
 * and the part of the texture to show, and AddQuad maps the corners to the screen and passes them
 * to the draw target. Layout y runs up while texture v runs down from the first row, so the top
 * and bottom of the texture are swapped along the way.
 */
#include "platform/ui/graphic.h"

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>

namespace Engine {

Sprite Sprite::Create(TexturePtr texture, std::string name, glm::vec4 border) {
    Sprite sprite;
    // The size has to be read before the texture is moved into the sprite below. Without a texture
    // the rect keeps its default.
    if (texture) {
        sprite.rect = {0.0f, 0.0f, static_cast<float>(texture->width()),
                       static_cast<float>(texture->height())};
    }
    sprite.texture = std::move(texture);
    sprite.border = border;
    sprite.name = std::move(name);
    return sprite;
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return Ui::RootCanvasOf(gameObject());
}

// `uvMin` is the upper left of the picture and `uvMax` its lower right. Both the corners and their
// texture coordinates go lower left, lower right, upper right, upper left, and the two orders must
// stay in step.
void Graphic::AddQuad(const UiGeometry& geometry, const Rect& rect, const TexturePtr& texture,
                      glm::vec2 uvMin, glm::vec2 uvMax, const Color& color, Draw2D& out) {
    // Drops quads that would show nothing, including the empty cells a sliced image makes where a
    // border is zero. A zero determinant means the transform flattens the rectangle to a line or a
    // point.
    if (color.a <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f ||
        geometry.toScreen.Determinant() == 0.0f) {
        return;
    }
    const Draw2D::Corners corners = {geometry.toScreen.Apply({rect.xMin(), rect.yMin()}),
                                     geometry.toScreen.Apply({rect.xMax(), rect.yMin()}),
                                     geometry.toScreen.Apply({rect.xMax(), rect.yMax()}),
                                     geometry.toScreen.Apply({rect.xMin(), rect.yMax()})};
    out.DrawQuad(corners, color, texture,
                 {glm::vec2{uvMin.x, uvMax.y}, uvMax, glm::vec2{uvMax.x, uvMin.y}, uvMin});
}

void Image::SetNativeSize() {
    if (RectTransform* rect = rectTransform(); rect != nullptr && m_sprite) {
        rect->SetSizeDelta(m_sprite.rect.size());
    }
}

void Image::Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) {
    Rect rect = geometry.rect;
    // Falls back to a plain rectangle, which also keeps the divisions by the texture width below
    // from dividing by zero.
    if (!m_sprite || m_sprite.texture->width() < 1) {
        AddQuad(geometry, rect, nullptr, {0, 0}, {1, 1}, color, out);
        return;
    }
    const Texture& texture = *m_sprite.texture;
    const float texW = static_cast<float>(texture.width());
    const float texH = static_cast<float>(texture.height());
    const Rect& source = m_sprite.rect;
    const float u0 = source.x / texW;
    const float u1 = source.xMax() / texW;
    // The sprite's rect counts rows from the top of the texture, so its smaller y is the upper
    // edge.
    const float vTop = source.y / texH;
    const float vBottom = source.yMax() / texH;

    const glm::vec4& border = m_sprite.border; // left, bottom, right, top
    const bool sliced = m_type == ImageType::Sliced &&
                        (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0);
    if (!sliced) {
        if (m_preserveAspect && source.width > 0 && source.height > 0 && rect.height > 0) {
            const float spriteAspect = source.width / source.height;
            // The sprite is relatively wider than the rectangle, so the width is kept and the
            // height cut. A square sprite in a 100x200 rectangle becomes 100x100, and the spare
            // 100 units are shared by the pivot: at 0.5 the picture moves up by 50.
            if (spriteAspect > rect.width / rect.height) {
                const float height = rect.width / spriteAspect;
                rect.y += (rect.height - height) * geometry.pivot.y;
                rect.height = height;
            } else {
                const float width = rect.height * spriteAspect;
                rect.x += (rect.width - width) * geometry.pivot.x;
                rect.width = width;
            }
        }
        AddQuad(geometry, rect, m_sprite.texture, {u0, vTop}, {u1, vBottom}, color, out);
        return;
    }

    // Borders that do not fit shrink together, as a small button keeps round ends.
    float left = border.x;
    float right = border.z;
    float bottom = border.y;
    float top = border.w;
    // Borders of 30 and 30 in a width of 40 are scaled by 40/60 to 20 each, which leaves no middle
    // column.
    if (left + right > rect.width && left + right > 0) {
        const float shrink = rect.width / (left + right);
        left *= shrink;
        right *= shrink;
    }
    if (bottom + top > rect.height && bottom + top > 0) {
        const float shrink = rect.height / (bottom + top);
        bottom *= shrink;
        top *= shrink;
    }
    const float xs[4] = {rect.xMin(), rect.xMin() + left, rect.xMax() - right, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + bottom, rect.yMax() - top, rect.yMax()};
    // Uses the unshrunk borders, so a shrunk corner still shows its whole picture, only smaller.
    const float us[4] = {u0, u0 + border.x / texW, u1 - border.z / texW, u1};
    // Listed from bottom to top to match `ys`, so the values fall as the row rises, and a cell's
    // upper v is the entry at row + 1.
    const float vs[4] = {vBottom, vBottom - border.y / texH, vTop + border.w / texH, vTop};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect cell = Rect::MinMax({xs[column], ys[row]}, {xs[column + 1], ys[row + 1]});
            AddQuad(geometry, cell, m_sprite.texture, {us[column], vs[row + 1]},
                    {us[column + 1], vs[row]}, color, out);
        }
    }
}

void RawImage::SetNativeSize() {
    if (RectTransform* rect = rectTransform(); rect != nullptr && m_texture) {
        // Only the part shown counts: a texture 256 wide with a uvRect width of 0.5 gives 128
        // units.
        rect->SetSizeDelta({static_cast<float>(m_texture->width()) * m_uvRect.width,
                            static_cast<float>(m_texture->height()) * m_uvRect.height});
    }
}

void RawImage::Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) {
    const TexturePtr texture = m_texture && m_texture->width() > 0 ? m_texture : nullptr;
    // Flips the y-up uvRect into v running down: the bottom quarter, y from 0 to 0.25, becomes v
    // from 0.75 to 1.
    AddQuad(geometry, geometry.rect, texture, {m_uvRect.xMin(), 1.0f - m_uvRect.yMax()},
            {m_uvRect.xMax(), 1.0f - m_uvRect.yMin()}, color, out);
}

} // namespace Engine
