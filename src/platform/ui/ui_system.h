#pragma once
// The UI's place in the frame. In ReadInput it turns this frame's touches into button clicks;
// as the renderer's overlay it lays out every canvas and fills the 2D batch after the 3D scene.
// Register it as a system after the input source, so it reads the touches of the same frame, and
// as an overlay of the renderer.
//
// A tap reaches the topmost canvas that has an enabled GraphicRaycaster and, within it, the
// topmost graphic under the finger that takes taps (later siblings and deeper children are on
// top). That graphic alone gets the tap: the first enabled button at or above its object is
// pressed, and if the finger comes up over the same button it clicks.

#include "platform/core/ref.h"
#include "platform/core/system.h"
#include "platform/render/draw2d.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace Engine {

class Button;
class Graphic;

class UiSystem final : public System, public Overlay {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The most recently made system that still exists.
    static UiSystem* Current();

    void ReadInput(double unscaledTime) override;
    // Every canvas's quads, bottom to top.
    void DrawOverlay(Draw2D& draw) override;

    // Handles this frame's touches (Input::touches()), as ReadInput does.
    void HandleTouches();

private:
    struct Press {
        int fingerId = -1;
        Ref<Button> button;
    };
    std::vector<Press> m_presses;
    static std::vector<UiSystem*> s_live;
};

namespace Ui {
// The topmost graphic that takes taps at a screen point (pixels, origin lower left), or null.
Graphic* Raycast(glm::vec2 screenPoint);
// Every graphic that takes taps at the point, topmost first.
std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint);
// The button a tap at the point would press, or null.
Button* ButtonAt(glm::vec2 screenPoint);
// Lays out every canvas and appends its quads to the batch, bottom to top.
void BuildDrawList(Draw2D& out);
// Every active UI object, in draw order, as a JSON array of
// {"name", "path", "rect": {"x", "y", "width", "height"}, "isButton", "text"?}; the rectangle in
// screen pixels, origin lower left; "text" is the object's own text or, for a button, its label.
std::string DumpJson();
} // namespace Ui

} // namespace Engine
