/*
 * Turns touches into button presses and clicks, passes the enabled graphics to the 2D batch and
 * writes the UI out as JSON. All three work from LayoutAll: drawing walks it forwards and hit
 * testing backwards, so what is drawn last is hit first. HandleTouches keeps one Press for each
 * finger that went down on a button, until the finger ends, is cancelled or vanishes. The button
 * under the finger is looked up again at each step, so a layout that changes in between counts.
 */
#include "platform/ui/ui_system.h"

#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace Engine {

namespace {

// A canvas that fails this test is skipped as a whole, so taps pass through it to the canvases
// below.
bool TakesTaps(const CanvasLayout& layout) {
    const auto* raycaster = layout.canvas->gameObject().GetComponent<GraphicRaycaster>();
    return raycaster != nullptr && raycaster->enabled();
}

// Takes the point back into the object's layout space, so a rotated or scaled object is tested by
// its true shape and not by its box on screen. A map without an inverse, such as one with zero
// scale, is never hit.
bool Hits(const UiGeometry& geometry, glm::vec2 screenPoint) {
    const auto inverse = geometry.toScreen.Inverse();
    return inverse && geometry.rect.width > 0.0f && geometry.rect.height > 0.0f &&
           geometry.rect.Contains(inverse->Apply(screenPoint));
}

struct Hit {
    Graphic* graphic = nullptr;
    GameObject* canvasObject = nullptr;
};

// Topmost first; stops at the first hit unless `all`.
std::vector<Hit> RaycastLayouts(glm::vec2 screenPoint, bool all) {
    std::vector<Hit> hits;
    const std::vector<CanvasLayout> layouts = Ui::LayoutAll();
    for (auto canvas = layouts.rbegin(); canvas != layouts.rend(); ++canvas) {
        if (!TakesTaps(*canvas)) {
            continue;
        }
        for (auto node = canvas->nodes.rbegin(); node != canvas->nodes.rend(); ++node) {
            // An object can carry several graphics; they are drawn in list order, so the last one
            // is tried first.
            const std::vector<Graphic*> graphics = node->object->GetComponents<Graphic>();
            for (auto graphic = graphics.rbegin(); graphic != graphics.rend(); ++graphic) {
                if ((*graphic)->enabled() && (*graphic)->raycastTarget() &&
                    Hits(node->geometry, screenPoint)) {
                    hits.push_back({*graphic, &canvas->canvas->gameObject()});
                    if (!all) {
                        return hits;
                    }
                }
            }
        }
    }
    return hits;
}

// The first enabled button from the hit object up to its canvas.
Button* ButtonAbove(GameObject& hitObject, const GameObject& canvasObject) {
    for (Transform* at = &hitObject.transform(); at != nullptr; at = at->parent()) {
        // A disabled button does not end the search, so an enabled one further up can still take
        // the tap. The canvas object is itself checked before the climb stops.
        if (Button* button = at->gameObject().GetComponent<Button>(); button && button->enabled()) {
            return button;
        }
        if (&at->gameObject() == &canvasObject) {
            break;
        }
    }
    return nullptr;
}

// Climbs past the canvas to the root of the scene, giving for example "Menu/Panel/Ok".
std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* at = object.transform().parent(); at != nullptr; at = at->parent()) {
        path = at->gameObject().name() + "/" + path;
    }
    return path;
}

// Keeps two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
double Rounded(float value) {
    return std::round(static_cast<double>(value) * 100.0) / 100.0;
}

} // namespace

// Living systems in the order they were made; the last one is the current one.
std::vector<UiSystem*> UiSystem::s_live;

UiSystem::UiSystem() {
    s_live.push_back(this);
}

UiSystem::~UiSystem() {
    // Removes by value, so systems may be destroyed in any order and Current falls back to the
    // newest one left.
    std::erase(s_live, this);
}

UiSystem* UiSystem::Current() {
    return s_live.empty() ? nullptr : s_live.back();
}

void UiSystem::ReadInput(double /*unscaledTime*/) {
    HandleTouches();
}

void UiSystem::HandleTouches() {
    const std::vector<Touch> touches = Input::touches(); // listeners may publish a new frame
    auto pressOf = [this](int fingerId) {
        return std::find_if(m_presses.begin(), m_presses.end(),
                            [fingerId](const Press& press) { return press.fingerId == fingerId; });
    };
    auto release = [this](std::vector<Press>::iterator press) {
        // The entry is erased even when its button can no longer be reached. The erase makes the
        // iterator invalid, so callers must not use it after this.
        if (Button* button = press->button.Get()) {
            button->SetPressed(false);
        }
        m_presses.erase(press);
    };
    // A finger that vanished without an end (a lost event) lets its button go.
    for (size_t i = m_presses.size(); i-- > 0;) {
        // Counting down keeps the indexes still to be visited valid when an entry is erased.
        const int fingerId = m_presses[i].fingerId;
        if (std::none_of(touches.begin(), touches.end(),
                         [fingerId](const Touch& touch) { return touch.fingerId == fingerId; })) {
            release(m_presses.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const Touch& touch : touches) {
        // Looked up afresh for each touch, because handling the one before may have added or
        // erased entries.
        auto press = pressOf(touch.fingerId);
        switch (touch.phase) {
        case TouchPhase::Began: {
            // The finger still holds a press whose end never came; letting it go first keeps at
            // most one Press per finger.
            if (press != m_presses.end()) {
                release(press);
            }
            // A press is made only here, so a finger that lands beside a button and slides onto it
            // does not press it.
            if (Button* button = Ui::ButtonAt(touch.position)) {
                m_presses.push_back({touch.fingerId, Ref<Button>(button)});
                button->SetPressed(true);
            }
            break;
        }
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (press != m_presses.end()) {
                if (Button* button = press->button.Get()) {
                    // Sliding off shows the button as released but keeps the Press, so sliding
                    // back on presses it again.
                    button->SetPressed(Ui::ButtonAt(touch.position) == button);
                }
            }
            break;
        case TouchPhase::Ended:
            if (press != m_presses.end()) {
                // Copied first, because release erases the entry that holds it. The click comes
                // last, when the press is already gone from the list.
                Ref<Button> button = press->button;
                release(press);
                if (button && Ui::ButtonAt(touch.position) == button.Get()) {
                    button->Click();
                }
            }
            break;
        case TouchPhase::Canceled:
            if (press != m_presses.end()) {
                // Lets the button go without a click.
                release(press);
            }
            break;
        }
    }
}

void UiSystem::DrawOverlay(Draw2D& draw) {
    Ui::BuildDrawList(draw);
}

namespace Ui {

Graphic* Raycast(glm::vec2 screenPoint) {
    const std::vector<Hit> hits = RaycastLayouts(screenPoint, false);
    return hits.empty() ? nullptr : hits.front().graphic;
}

std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint) {
    std::vector<Graphic*> graphics;
    for (const Hit& hit : RaycastLayouts(screenPoint, true)) {
        graphics.push_back(hit.graphic);
    }
    return graphics;
}

Button* ButtonAt(glm::vec2 screenPoint) {
    // Only the topmost graphic counts: one with no button at or above it blocks the buttons it
    // covers.
    const std::vector<Hit> hits = RaycastLayouts(screenPoint, false);
    if (hits.empty()) {
        return nullptr;
    }
    return ButtonAbove(hits.front().graphic->gameObject(), *hits.front().canvasObject);
}

void BuildDrawList(Draw2D& out) {
    for (const CanvasLayout& layout : LayoutAll()) {
        for (const UiNode& node : layout.nodes) {
            for (Graphic* graphic : node.object->GetComponents<Graphic>()) {
                if (!graphic->enabled()) {
                    continue;
                }
                const Color& color = graphic->color();
                const Color& tint = graphic->stateTint();
                // Color and tint multiply per channel, alpha included: 0.5 with a tint of 0.8
                // draws as 0.4, and a tint of 1 changes nothing.
                graphic->Populate(
                    node.geometry,
                    {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}, out);
            }
        }
    }
}

std::string DumpJson() {
    nlohmann::json objects = nlohmann::json::array();
    for (const CanvasLayout& layout : LayoutAll()) {
        for (const UiNode& node : layout.nodes) {
            const GameObject& object = *node.object;
            const Rect rect = ScreenRectOf(node.geometry);
            // Disabled buttons count as buttons here too, although they take no taps.
            const bool isButton = object.GetComponent<Button>() != nullptr;
            nlohmann::json entry = {
                {"name", object.name()},
                {"path", PathOf(object)},
                {"rect",
                 {{"x", Rounded(rect.x)},
                  {"y", Rounded(rect.y)},
                  {"width", Rounded(rect.width)},
                  {"height", Rounded(rect.height)}}},
                {"isButton", isButton},
            };
            const Text* text = object.GetComponent<Text>();
            // The object's own text goes first; only a button without one borrows a label from its
            // children.
            if (text == nullptr && isButton) {
                text = object.GetComponentInChildren<Text>();
            }
            if (text != nullptr) {
                entry["text"] = text->text();
            }
            objects.push_back(std::move(entry));
        }
    }
    // Texts come from the game and its downloads: never let a bad byte stop the dump.
    return objects.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Ui

} // namespace Engine
