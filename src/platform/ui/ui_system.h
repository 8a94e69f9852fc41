#pragma once
// The UI's place in the frame. In ReadInput it turns this frame's touches into button clicks; in
// Render it lays out every canvas and builds the draw list the renderer consumes. Register it
// after the input source so it reads the touches of the same frame.
//
// A tap reaches the topmost canvas that has an enabled GraphicRaycaster and, within it, the
// topmost graphic under the finger that takes taps (later siblings and deeper children are on
// top). That graphic alone gets the tap: the first enabled button at or above its object is
// pressed, and if the finger comes up over the same button it clicks.

#include "platform/core/ref.h"
#include "platform/core/system.h"
#include "platform/ui/draw_list.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace Engine {

class Button;
class Graphic;

class UiSystem final : public System {
public:
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The most recently made system that still exists.
    static UiSystem* Current();

    void ReadInput(double unscaledTime) override;
    void Render() override;

    // This frame's quads, bottom to top (valid after Render).
    const UiDrawList& drawList() const { return m_drawList; }
    // Handles one frame of touches; ReadInput passes Input::touches().
    void HandleTouches();

private:
    struct Press {
        int fingerId = -1;
        Ref<Button> button;
    };
    std::vector<Press> m_presses;
    UiDrawList m_drawList;
    static std::vector<UiSystem*> s_live;
};

namespace Ui {
// The topmost graphic that takes taps at a screen point (pixels, origin lower left), or null.
Graphic* Raycast(glm::vec2 screenPoint);
// Every graphic that takes taps at the point, topmost first.
std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint);
// The button a tap at the point would press, or null.
Button* ButtonAt(glm::vec2 screenPoint);
// Lays out every canvas and appends its quads, bottom to top.
void BuildDrawList(UiDrawList& out);
// Every active UI object, in draw order, as a JSON array of
// {"name", "path", "rect": {"x", "y", "width", "height"}, "isButton", "text"?}; the rectangle in
// screen pixels, origin lower left; "text" is the object's own text or, for a button, its label.
std::string DumpJson();
} // namespace Ui

} // namespace Engine
