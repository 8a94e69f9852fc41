#pragma once
// A hint on the start menu for a player new to the game: while no level has been won, a hand
// drags sideways under "Drag to steer - loop around the police"; and once, after a level was
// lost by the car running into its own pit, "Straighten out after you close a loop". It goes with
// the start menu when the chase begins.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class LevelManager;

namespace Engine {
class GameObject;
class Text;
} // namespace Engine

namespace Hud {

inline constexpr const char* kSteerHint = "Drag to steer - loop around the police";
inline constexpr const char* kStraightenHint = "Straighten out after you close a loop";

struct HintSettings {
    float dragWidth = 240.0f;    // canvas units the hand travels each way: the swipe it teaches
    float dragSeconds = 1.6f;    // s of one swing right and back: slow enough to follow
    float sinkingHeight = -1.0f; // m: a car last seen below this was lost in its own pit
};

class FirstLevelHint : public Engine::Behaviour {
public:
    // Configured.
    Engine::Ref<LevelManager> levelManager;
    HintSettings settings;
    Engine::Ref<Engine::GameObject> hintRoot; // the hand and the line
    Engine::Ref<Engine::GameObject> hand;
    Engine::Ref<Engine::Text> line;

    // Shown on this start menu: empty, kSteerHint or kStraightenHint.
    const char* shown() const { return m_shown; }
    // Forgets a pending own-pit hint (a fresh process, or a test).
    static void ResetForNewProcess() { s_ownPitLossPending = false; }

    void Start() override;
    void Update() override;

private:
    // The one-time hint survives the reload to the next attempt, and only that.
    static bool s_ownPitLossPending;

    const char* m_shown = "";
    float m_clock = 0.0f;
    float m_handY = 0.0f;
    float m_lastCarHeight = 0.0f;
    bool m_carSeen = false;
    bool m_decided = false;
};

// Builds the hint on the start menu `startMenu` (so it goes when the menu does), between the
// start button and the car.
FirstLevelHint& BuildFirstLevelHint(Engine::GameObject& startMenu, LevelManager& manager,
                                    const HintSettings& settings = {});

} // namespace Hud
