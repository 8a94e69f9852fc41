/*
 * Shows the button's state as a colour on one graphic and passes clicks to the listeners only
 * while the button can take them. Setters store their value first and then have ApplyTint work out
 * the colour from the fields. The graphic tinted last is remembered, so it can be turned white
 * again when the target changes or the button is disabled.
 */
#include "platform/ui/button.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"

namespace Engine {

Button::Button(const Button& other)
    : Cloneable<Button>(other), m_interactable(other.m_interactable), m_colors(other.m_colors) {}

void Button::SetInteractable(bool interactable) {
    m_interactable = interactable;
    if (!interactable) {
        // Otherwise the button would show as pressed when made interactable again.
        m_pressed = false;
    }
    ApplyTint();
}

Graphic* Button::targetGraphic() const {
    if (Graphic* chosen = m_targetGraphic.Get()) {
        return chosen;
    }
    return gameObject().GetComponent<Graphic>();
}

void Button::SetTargetGraphic(Graphic* graphic) {
    m_targetGraphic = Ref<Graphic>(graphic);
    ApplyTint();
}

void Button::SetColors(const ColorBlock& colors) {
    m_colors = colors;
    ApplyTint();
}

void Button::SetPressed(bool pressed) {
    pressed = pressed && m_interactable;
    if (pressed != m_pressed) {
        m_pressed = pressed;
        ApplyTint();
    }
}

void Button::Click() {
    if (isActiveAndEnabled() && m_interactable) {
        onClick.Invoke();
    }
}

void Button::OnEnable() {
    ApplyTint();
}

void Button::OnDisable() {
    m_pressed = false;
    if (Graphic* tinted = m_tinted.Get()) {
        tinted->SetStateTint(Color::White());
    }
    m_tinted.Reset();
}

void Button::ApplyTint() {
    // A destroyed button gets no target, so the old graphic is whitened and nothing new is tinted.
    Graphic* target = IsDestroyed() ? nullptr : targetGraphic();
    if (Graphic* previous = m_tinted.Get(); previous != nullptr && previous != target) {
        previous->SetStateTint(Color::White());
    }
    m_tinted = Ref<Graphic>(target);
    if (target == nullptr) {
        return;
    }
    const Color& state = !m_interactable ? m_colors.disabledColor
                         : m_pressed     ? m_colors.pressedColor
                                         : m_colors.normalColor;
    target->SetStateTint(state);
}

} // namespace Engine
