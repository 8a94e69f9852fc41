#pragma once
// Over the chase: an arrow at the screen's edge for every police car out of view, pointing at
// it, red and large when it is near, orange, then small and yellow far off; and a small count of
// the police left on the plane. Cars on screen, swallowed (falling) or destroyed show no arrow.
// Nothing shows on the start menu or once the level is decided.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <glm/vec2.hpp>
#include <vector>

class LevelManager;

namespace Engine {
class GameObject;
class Image;
class Text;
} // namespace Engine

namespace Hud {

struct IndicatorSettings {
    // m: where an arrow turns from red to orange and from orange to yellow. Off screen a police
    // car is at least about 30 m away; under 45 m it can reach the player in three seconds.
    float nearDistance = 45.0f;
    float farDistance = 80.0f;
    float arrowSize = 110.0f;   // canvas units of a near arrow; mid 80 %, far 60 %
    float edgeInset = 80.0f;    // canvas units between an arrow's centre and the screen's edge
    float fallenHeight = -2.0f; // m: a police car below this is falling into a pit
};

class PoliceIndicators : public Engine::Behaviour {
public:
    // Configured.
    Engine::Ref<LevelManager> levelManager;
    IndicatorSettings settings;
    Engine::Ref<Engine::GameObject> arrowsRoot; // holds the arrows; shown only in the chase
    Engine::Ref<Engine::GameObject> countRoot;
    Engine::Ref<Engine::Text> countText;

    // One shown arrow, as the player sees it.
    struct Arrow {
        glm::vec2 direction; // unit, on the screen (x right, y up) from the player's car
        int nearness;        // 0 near (red), 1 (orange), 2 far (yellow)
    };
    const std::vector<Arrow>& arrows() const { return m_shown; }
    int policeLeft() const { return m_policeLeft; }

    void Update() override;

private:
    Engine::Image& ArrowImage(size_t index);

    std::vector<Engine::Ref<Engine::Image>> m_arrows; // pooled, one per police car seen so far
    std::vector<Arrow> m_shown;
    int m_policeLeft = 0;
};

// Builds the indicators under `canvas` (a full-screen "Hud" object first in the canvas's draw
// order, so menus and the end panel draw over it) for the scene's level manager.
PoliceIndicators& BuildPoliceIndicators(Engine::GameObject& canvas, LevelManager& manager,
                                        const IndicatorSettings& settings = {});

} // namespace Hud
