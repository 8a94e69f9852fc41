#pragma once
// Holds the level's end panel back for a moment after it is switched on, then pops it in: the
// player's car blowing up, or the police car that caught it, is seen in full before the panel
// and its dimmed backdrop cover the play. The panel is active (and its button armed) from the
// moment the level is decided, as the level manager makes it; only what is drawn waits. Until it
// pops in the panel's children are scaled to nothing, so its button cannot be hit unseen.

#include "platform/core/behaviour.h"

#include <vector>

namespace Engine {
class Graphic;
class RectTransform;
} // namespace Engine

namespace Scenes {

class EndPanelReveal final : public Engine::Cloneable<EndPanelReveal, Engine::Behaviour> {
public:
    // s from the panel switching on to its pop: the explosion's fireball (0.3 s of burst, 0.7 s
    // of flame) has burnt out, the smoke is still rising.
    float delaySeconds = 1.0f;
    float popSeconds = 0.35f; // s of the pop (an overshoot ease) and the backdrop's fade
    bool revealed() const { return m_revealed; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    float m_backdropAlpha = 0.0f;
    float m_elapsed = 0.0f;
    bool m_revealed = false;
};

} // namespace Scenes
