#pragma once
// Layout of the loaded scenes' UI: which canvases exist, in which order they draw, and where
// every active object under them lands on the screen. Computed on demand from the current
// values, so what is drawn, what is tapped and what is dumped always agree.

#include "platform/ui/rect.h"

#include <array>
#include <optional>
#include <vector>

namespace Engine {

class Canvas;
class GameObject;

// One object's place: its rectangle in its own layout space (canvas units) and the map from
// that space to screen pixels, which already holds the scale and rotation of the object and of
// every parent.
struct UiGeometry {
    Rect rect;
    Affine2 toScreen;
    glm::vec2 pivot{0.5f, 0.5f};
    float scaleFactor = 1.0f; // screen pixels per canvas unit before any object's scale
};

struct UiNode {
    GameObject* object = nullptr;
    UiGeometry geometry;
};

struct CanvasLayout {
    Canvas* canvas = nullptr;
    // The canvas object first, then every active object below it, parents before children,
    // children in sibling order: the draw order, later on top.
    std::vector<UiNode> nodes;
};

namespace Ui {
// Enabled root canvases on active objects, bottom to top (see canvas.h for the order).
std::vector<CanvasLayout> LayoutAll();
std::vector<Canvas*> SortedCanvases();
// The root canvas an object is drawn on (the outermost canvas above or on it), or null.
Canvas* RootCanvasOf(const GameObject& object);
// Empty when the object is not under a canvas.
std::optional<UiGeometry> GeometryOf(const GameObject& object);
UiGeometry CanvasGeometry(const Canvas& canvas);
UiGeometry ChildGeometry(const UiGeometry& parent, const GameObject& child);
// The box around the object's four corners on screen.
Rect ScreenRectOf(const UiGeometry& geometry);
std::array<glm::vec2, 4> ScreenCornersOf(const UiGeometry& geometry);
} // namespace Ui

} // namespace Engine
