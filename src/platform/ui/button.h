#pragma once
// Buttons: a tap (finger down and up again on the same button) runs the click listeners. The
// UI system finds the button from the graphic that took the tap, walking up from its object, so
// a label or picture inside a button clicks the button.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"

#include <functional>

namespace Engine {

class Graphic;

// Listeners run in the order they were added; one added twice runs twice per click.
// Member-function listeners are held weakly: a destroyed listener is skipped and dropped.
class ButtonClickedEvent {
public:
    EventToken AddListener(std::function<void()> listener) {
        return m_event.Add(std::move(listener));
    }
    template <class T> void AddListener(T* listener, void (T::*handler)()) {
        m_event.Add(listener, handler);
    }
    void RemoveListener(EventToken token) { m_event.Remove(token); }
    // Every registration of this member function on this listener.
    template <class T> void RemoveListener(T* listener, void (T::*handler)()) {
        for (int before = m_event.SubscriberCount(); before > 0;) {
            m_event.Remove(listener, handler);
            const int after = m_event.SubscriberCount();
            if (after == before) {
                break;
            }
            before = after;
        }
    }
    void RemoveAllListeners() { m_event.Clear(); }
    void Invoke() { m_event.Raise(); }
    int ListenerCount() const { return m_event.SubscriberCount(); }

private:
    Event<> m_event;
};

// Tints laid over the target graphic for the button's state.
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Button final : public Cloneable<Button> {
public:
    Button() = default;
    // A copy (a cloned object) starts without listeners and without a target of its own: they
    // point into the original's objects.
    Button(const Button& other);

    ButtonClickedEvent onClick;

    // A button that is not interactable still takes its taps (nothing beneath it gets them) but
    // runs no listeners.
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    // The graphic that shows the state tint: the one set here, else the graphic on this object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& colors() const { return m_colors; }
    void SetColors(const ColorBlock& colors);

    bool isPressed() const { return m_pressed; }
    // Called by the UI system while a finger that went down on this button is over it.
    void SetPressed(bool pressed);
    // Runs the listeners when active, enabled and interactable (what a tap does).
    void Click();

    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyTint();

    bool m_interactable = true;
    bool m_pressed = false;
    ColorBlock m_colors;
    Ref<Graphic> m_targetGraphic;
    Ref<Graphic> m_tinted; // the graphic that carries our tint now
};

} // namespace Engine
