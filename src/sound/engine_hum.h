#pragma once
// A soft hum of the player's engine whose pitch follows the car's speed: the engine loop plays
// at `idlePitch` standing still and rises to `topPitch` at `topSpeed`, a little louder as it
// climbs. Silent while the sound manager's sound switch is off and once the player's car is gone.
// Sits on an object of its own; the player's car is the interactor's (read every frame).

#include "platform/audio/audio_voice.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <memory>

namespace Brimvale::Sound {

class EngineHum : public Engine::Behaviour {
public:
    // Configured values, set by the scene builder.
    std::shared_ptr<Engine::AudioClip> clip; // the engine loop
    float idlePitch = 0.7f;                  // playback speed standing still
    float topPitch = 2.0f;                   // playback speed at topSpeed and above
    float topSpeed = 22.0f;                  // m/s, a little over the player's cruising speed
    float idleVolume = 0.08f;                // standing still: about -30 dBFS, under the music
    float topVolume = 0.16f;                 // at topSpeed: about -24 dBFS

    // The car's speed (m/s) as pitch and volume.
    float PitchAt(float speed) const;
    float VolumeAt(float speed) const;

    const Engine::AudioVoice& voice() const { return m_voice; }

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    Engine::AudioVoice m_voice;
};

} // namespace Brimvale::Sound
