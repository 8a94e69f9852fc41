#pragma once
// Makes the level's events heard, through the sound manager (so its sound switch silences them):
//   a loop closing       - the rising sweep, and with it the ground dropping - the low rumble,
//                          both in the physics step where the trail makes its black hole;
//   a car pulled into a pit - the falling whoosh, once per car, the frame it sinks below the
//                          plane;
//   the win              - the result-panel chime, the frame the won end panel shows.
// A loss already sounds the car blast from the level manager; it is only logged here. Every
// event is logged (sound_event_log.h), heard or not.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <glm/vec2.hpp>
#include <memory>
#include <set>
#include <vector>

class LevelManager;

namespace Engine {
class AudioClip;
}

namespace Brimvale::Core::GamePlay {
class BlackHole;
class DestructingTrail;
} // namespace Brimvale::Core::GamePlay

namespace Brimvale::Sound {

class LevelEventSounds : public Engine::Behaviour {
public:
    // Configured values, set by the scene builder.
    Engine::Ref<LevelManager> levelManager;
    std::shared_ptr<Engine::AudioClip> loopClosed;
    std::shared_ptr<Engine::AudioClip> groundDrop;
    std::shared_ptr<Engine::AudioClip> carSwallowed;
    // m below the plane's surface (y 0) at which a car counts as pulled into a pit: deeper than
    // a car bounces, shallower than a pit's floor.
    float swallowDepth = 1.5f;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void OnBlackHoleMake(Core::GamePlay::BlackHole& hole, const std::vector<glm::vec2>& polygon);
    void Play(const std::shared_ptr<Engine::AudioClip>& clip) const;

    std::vector<Engine::Ref<Core::GamePlay::DestructingTrail>> m_trails; // subscribed to
    std::set<const void*> m_swallowed; // cars already heard falling
    bool m_decided = false;
};

} // namespace Brimvale::Sound
