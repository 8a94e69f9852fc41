/*
 * Runs the end panel's entrance as a small timer: each enabling hides the backdrop and children,
 * and Update counts up to one fade and pop.
 */
#include "scenes/level/end_panel_reveal.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tween.h"

namespace Scenes {

// Read once here, since OnEnable sets the alpha to 0 and a later reading would lose the designed
// value.
void EndPanelReveal::Awake() {
    if (const auto* backdrop = gameObject().GetComponent<Engine::Graphic>()) {
        m_backdropAlpha = backdrop->alpha();
    }
}

void EndPanelReveal::OnEnable() {
    m_elapsed = 0.0f;
    m_revealed = false;
    if (auto* backdrop = gameObject().GetComponent<Engine::Graphic>()) {
        // A tween left from an earlier showing would go on writing over the hidden state.
        Engine::Tween::Kill(*backdrop);
        backdrop->SetAlpha(0.0f);
    }
    for (int i = 0; i < transform().childCount(); ++i) {
        Engine::Transform& child = transform().GetChild(i);
        if (auto* rect = child.gameObject().GetComponent<Engine::RectTransform>()) {
            Engine::Tween::Kill(*rect);
        }
        child.SetLocalScale(glm::vec3(0.0f));
    }
}

void EndPanelReveal::Update() {
    if (m_revealed) {
        return;
    }
    m_elapsed += Engine::Time::deltaTime();
    if (m_elapsed < delaySeconds) {
        return;
    }
    // Set before the tweens start, so later frames don't restart them.
    m_revealed = true;
    if (auto* backdrop = gameObject().GetComponent<Engine::Graphic>()) {
        Engine::Tween::Fade(*backdrop, m_backdropAlpha, popSeconds);
    }
    // Children return to scale 1, whatever they had before, and need a RectTransform to return.
    for (int i = 0; i < transform().childCount(); ++i) {
        if (auto* rect =
                transform().GetChild(i).gameObject().GetComponent<Engine::RectTransform>()) {
            Engine::Tween::Scale(*rect, 1.0f, popSeconds).SetEase(Engine::Ease::OutBack);
        }
    }
}

} // namespace Scenes
