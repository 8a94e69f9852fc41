#pragma once
// Where a UI object sits inside its parent's rectangle. The object's Transform keeps the
// hierarchy (parent, children, sibling order: later siblings draw on top) and gives the scale and
// the rotation about z, applied about the pivot; this component holds the rectangle itself.
//
// Units are canvas units: the canvas covers the screen, laid out on a 1080x1920 reference (see
// Canvas). Anchors and pivot are fractions of the parent's rectangle and of this one, (0, 0) the
// lower left. A new rect transform is 100x100 units centred on its parent, like an editor's.
//   anchor box  = parent rectangle between anchorMin and anchorMax
//   own size    = anchor box size + sizeDelta
//   pivot point = anchor box point at `pivot` + anchoredPosition
//   offsetMin / offsetMax = own lower-left / upper-right corner minus the anchor box's
// An object under a canvas without a rect transform fills its parent's rectangle.

#include "platform/core/component.h"
#include "platform/ui/rect.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Canvas;

class RectTransform final : public Cloneable<RectTransform> {
public:
    enum class Axis { Horizontal, Vertical };

    const glm::vec2& anchorMin() const { return m_anchorMin; }
    void SetAnchorMin(glm::vec2 anchor);
    const glm::vec2& anchorMax() const { return m_anchorMax; }
    void SetAnchorMax(glm::vec2 anchor);
    const glm::vec2& pivot() const { return m_pivot; }
    void SetPivot(glm::vec2 pivot);
    const glm::vec2& sizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(glm::vec2 size);
    const glm::vec2& anchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(glm::vec2 position);
    glm::vec2 offsetMin() const;
    void SetOffsetMin(glm::vec2 offset);
    glm::vec2 offsetMax() const;
    void SetOffsetMax(glm::vec2 offset);
    // Keeps the anchors and sets the size along one axis (sizeDelta follows the anchor box).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors at the parent's corners, zero offsets: covers the parent exactly.
    void Stretch();

    // The Transform's local scale; only x and y shape the UI.
    glm::vec3 localScale() const;
    void SetLocalScale(const glm::vec3& scale);

    // Sibling order, kept by the Transform.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();

    // This rectangle in its own units, relative to the pivot (x, y = lower-left corner minus the
    // pivot point), as laid out on the current screen. Zero when not under a canvas.
    Rect rect() const;
    // Screen pixels, origin lower left: the box around the four corners after every scale and
    // rotation above. Zero when not under a canvas.
    Rect GetScreenRect() const;
    // The root canvas this object is drawn on, or null.
    Canvas* canvas() const;

private:
    glm::vec2 m_anchorMin{0.5f, 0.5f};
    glm::vec2 m_anchorMax{0.5f, 0.5f};
    glm::vec2 m_pivot{0.5f, 0.5f};
    glm::vec2 m_sizeDelta{100.0f, 100.0f};
    glm::vec2 m_anchoredPosition{0.0f, 0.0f};
};

} // namespace Engine
