#pragma once
// Graphics: the parts of the UI that draw and take taps. A graphic draws over the rectangle of
// its object's rect transform, tinted by its colour (alpha included); with `raycastTarget` on
// it takes taps on that rectangle and hides them from everything drawn beneath it, even while
// fully transparent.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/render/draw2d.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_layout.h"

namespace Engine {

class RectTransform;
class Canvas;

class Graphic : public Component {
public:
    const Color& color() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }
    float alpha() const { return m_color.a; }
    void SetAlpha(float alpha) { m_color.a = alpha; }
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // The colour a button's state lays over this graphic (white when none).
    const Color& stateTint() const { return m_stateTint; }
    void SetStateTint(const Color& tint) { m_stateTint = tint; }

    // Appends this graphic's quads for the given place; `color` is colour times state tint.
    virtual void Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) = 0;

protected:
    // Emits one quad covering `rect` (layout space) showing `uvRect` of `texture`.
    static void AddQuad(const UiGeometry& geometry, const Rect& rect, const TexturePtr& texture,
                        glm::vec2 uvMin, glm::vec2 uvMax, const Color& color, Draw2D& out);

private:
    Color m_color = Color::White();
    Color m_stateTint = Color::White();
    bool m_raycastTarget = true;
};

enum class ImageType {
    Simple, // the sprite stretched over the rectangle
    Sliced, // corners and edges of the sprite's border kept, the middle stretched
};

class Image final : public Cloneable<Image, Graphic> {
public:
    const Sprite& sprite() const { return m_sprite; }
    void SetSprite(Sprite sprite) { m_sprite = std::move(sprite); }
    // Fit the sprite inside the rectangle at its own aspect ratio, placed by the pivot.
    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool preserve) { m_preserveAspect = preserve; }
    ImageType type() const { return m_type; }
    void SetType(ImageType type) { m_type = type; }
    // Sizes the rect transform to the sprite's pixels.
    void SetNativeSize();

    void Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) override;

private:
    Sprite m_sprite; // none: a plain rectangle of the colour
    bool m_preserveAspect = false;
    ImageType m_type = ImageType::Simple;
};

class RawImage final : public Cloneable<RawImage, Graphic> {
public:
    const TexturePtr& texture() const { return m_texture; }
    void SetTexture(TexturePtr texture) { m_texture = std::move(texture); }
    // Part of the texture shown, in 0..1 texture coordinates, origin lower left (y up).
    const Rect& uvRect() const { return m_uvRect; }
    void SetUvRect(const Rect& rect) { m_uvRect = rect; }
    void SetNativeSize();

    void Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) override;

private:
    TexturePtr m_texture; // none: a plain rectangle of the colour
    Rect m_uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace Engine
