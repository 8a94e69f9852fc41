#pragma once
// The sirens of the police through the chase: from the start tap until the level is decided,
// every police car on the plane sounds a siren loop (car i the loop i modulo their count),
// louder the nearer it is to the player's car and panned to the side of the screen it is on.
// At the end they fade out over `fadeSeconds`; a car that is gone falls silent. Silent while
// the sound manager's sound switch is off.

#include "platform/audio/audio_voice.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

class LevelManager;

namespace Engine {
class GameObject;
}

namespace Brimvale::Sound {

class PoliceSirens : public Engine::Behaviour {
public:
    // Configured values, set by the scene builder.
    Engine::Ref<LevelManager> levelManager;
    std::vector<std::shared_ptr<Engine::AudioClip>> sirens; // loops
    float nearDistance = 10.0f; // m: at or nearer than this a siren is at full volume
    float farDistance = 90.0f;  // m: at or beyond this it is at its floor
    float nearVolume = 0.55f;   // several at once stay under the effects' peaks
    float farVolume = 0.08f;    // a far siren is still there, a reminder of the chase
    float panWidth = 0.8f;      // pan at the screen's edges and beyond
    float fadeSeconds = 1.0f;   // at the level's end

    // Volume for a car `distance` m from the player's car.
    float VolumeAt(float distance) const;
    // Pan for a point at viewport x (0 left edge .. 1 right edge), `depth` m in front of the
    // camera (negative behind it, where left and right swap).
    float PanAt(float viewportX, float depth) const;

    // The siren of police car `index` (in the order the scene made them); for tests.
    const Engine::AudioVoice* VoiceOf(int index) const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Siren {
        Engine::Ref<Engine::GameObject> car;
        std::unique_ptr<Engine::AudioVoice> voice;
    };
    std::vector<Siren> m_sirens;
    bool m_started = false;
    float m_fade = 1.0f; // 1 through the chase, down to 0 after the end
};

} // namespace Brimvale::Sound
