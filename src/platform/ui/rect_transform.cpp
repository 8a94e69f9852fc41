/*
 * Holds the anchors, pivot, size and position that describe a UI rectangle relative to its parent,
 * and converts between equivalent ways of stating them. Setters only change the stored numbers;
 * scale and sibling order are passed on to the Transform. Questions about the actual rectangle go
 * to the Ui layout functions on every call, and give an empty rectangle when no geometry comes
 * back.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/ui/ui_layout.h"

#include <cmath>

namespace Engine {

namespace {
// Setters store a value only when this returns true, so a NaN or infinity leaves the previous
// value in place.
bool Finite(glm::vec2 value, const char* what) {
    if (std::isfinite(value.x) && std::isfinite(value.y)) {
        return true;
    }
    Log::Error(std::string("A rect transform's ") + what + " must be finite; the value is ignored");
    return false;
}
} // namespace

void RectTransform::SetAnchorMin(glm::vec2 anchor) {
    if (Finite(anchor, "anchorMin")) {
        m_anchorMin = anchor;
    }
}
void RectTransform::SetAnchorMax(glm::vec2 anchor) {
    if (Finite(anchor, "anchorMax")) {
        m_anchorMax = anchor;
    }
}
void RectTransform::SetPivot(glm::vec2 pivot) {
    if (Finite(pivot, "pivot")) {
        m_pivot = pivot;
    }
}
void RectTransform::SetSizeDelta(glm::vec2 size) {
    if (Finite(size, "sizeDelta")) {
        m_sizeDelta = size;
    }
}
void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    if (Finite(position, "anchoredPosition")) {
        m_anchoredPosition = position;
    }
}

// With the default size of 100, pivot 0.5 and position 0, this is -50 on each axis and offsetMax
// is 50.
glm::vec2 RectTransform::offsetMin() const {
    return m_anchoredPosition - m_sizeDelta * m_pivot;
}

glm::vec2 RectTransform::offsetMax() const {
    return m_anchoredPosition + m_sizeDelta * (glm::vec2(1.0f) - m_pivot);
}

// Moving one corner keeps the other where it is: the size takes the change and the pivot point
// moves by the pivot's share of it.
void RectTransform::SetOffsetMin(glm::vec2 offset) {
    if (!Finite(offset, "offsetMin")) {
        return;
    }
    // From those defaults, an offset of -30 is a change of 20: the size becomes 80 and the
    // position 10, so offsetMax stays 10 + 40 = 50.
    const glm::vec2 change = offset - offsetMin();
    m_sizeDelta -= change;
    m_anchoredPosition += change * (glm::vec2(1.0f) - m_pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 offset) {
    if (!Finite(offset, "offsetMax")) {
        return;
    }
    const glm::vec2 change = offset - offsetMax();
    m_sizeDelta += change;
    m_anchoredPosition += change * m_pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    if (!std::isfinite(size)) {
        Log::Error("A rect transform's size must be finite; the value is ignored");
        return;
    }
    // Stays zero without a parent or its geometry; sizeDelta then becomes the requested size
    // itself.
    glm::vec2 parentSize{0.0f};
    if (Transform* parent = transform().parent()) {
        if (auto geometry = Ui::GeometryOf(parent->gameObject())) {
            parentSize = geometry->rect.size();
        }
    }
    const int i = axis == Axis::Horizontal ? 0 : 1;
    // Takes off what the anchor box already supplies: for a size of 150 in a parent 200 wide with
    // anchors 0 and 1, sizeDelta is -50. With equal anchors the box is empty and sizeDelta is the
    // size.
    m_sizeDelta[i] = size - parentSize[i] * (m_anchorMax[i] - m_anchorMin[i]);
}

void RectTransform::Stretch() {
    m_anchorMin = glm::vec2(0.0f);
    m_anchorMax = glm::vec2(1.0f);
    m_sizeDelta = glm::vec2(0.0f);
    m_anchoredPosition = glm::vec2(0.0f);
}

glm::vec3 RectTransform::localScale() const {
    return transform().localScale();
}
void RectTransform::SetLocalScale(const glm::vec3& scale) {
    transform().SetLocalScale(scale);
}

int RectTransform::GetSiblingIndex() const {
    return transform().GetSiblingIndex();
}
void RectTransform::SetSiblingIndex(int index) {
    transform().SetSiblingIndex(index);
}
void RectTransform::SetAsFirstSibling() {
    transform().SetAsFirstSibling();
}
void RectTransform::SetAsLastSibling() {
    transform().SetAsLastSibling();
}

Rect RectTransform::rect() const {
    const auto geometry = Ui::GeometryOf(gameObject());
    if (!geometry) {
        return {};
    }
    const Rect& r = geometry->rect;
    // Moves the origin to the pivot: a width of 100 with pivot 0.5 gives x = -50, wherever the
    // object stands.
    const glm::vec2 pivotPoint = r.min() + r.size() * geometry->pivot;
    return {r.x - pivotPoint.x, r.y - pivotPoint.y, r.width, r.height};
}

Rect RectTransform::GetScreenRect() const {
    const auto geometry = Ui::GeometryOf(gameObject());
    return geometry ? Ui::ScreenRectOf(*geometry) : Rect{};
}

Canvas* RectTransform::canvas() const {
    return Ui::RootCanvasOf(gameObject());
}

} // namespace Engine
