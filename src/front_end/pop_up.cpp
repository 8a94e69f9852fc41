/*
 * Closes a pop-up with a short animation and then destroys its object. OnCloseButtonClicked starts
 * the tweens and the routine together; the routine waits by time and does not watch the tweens.
 */
#include "front_end/pop_up.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tween.h"

namespace {
constexpr float kBackdropFadeSeconds = 0.15f;
constexpr float kPanelShrinkSeconds = 0.3f;
constexpr float kRemoveAfterSeconds = 0.4f; // the shrink has settled by then
} // namespace

PopUp::PopUp() {
    // StartRoutine below finds the routine by this name, so the two strings must match.
    RegisterRoutine("ClosePopUp", &PopUp::ClosePopUp);
}

void PopUp::OnCloseButtonClicked() {
    // Backdrop and panel are both optional: without them the animation is skipped, but the pop-up
    // is still removed.
    if (auto* backdrop = gameObject().GetComponent<Engine::Image>()) {
        Engine::Tween::Fade(*backdrop, 0.0f, kBackdropFadeSeconds);
    }
    if (transform().childCount() > 0) {
        if (auto* panel =
                transform().GetChild(0).gameObject().GetComponent<Engine::RectTransform>()) {
            Engine::Tween::Scale(*panel, 0.0f, kPanelShrinkSeconds)
                .SetEase(Engine::Ease::OutBounce);
        }
    }
    StartRoutine("ClosePopUp");
}

Engine::Routine PopUp::ClosePopUp() {
    // The 0.3 second shrink leaves 0.1 seconds to spare before the object goes.
    co_await Engine::WaitForSeconds(kRemoveAfterSeconds);
    Engine::Destroy(gameObject());
}
