/*
 * Logs level events and plays their clips, fed by two routes. Loop closings arrive as callbacks
 * from the trails that Start finds; sunken cars and the outcome are polled in Update, where
 * m_swallowed and m_decided keep them from sounding again every frame. The log line comes before
 * Play, which does nothing without a sound manager or a clip.
 */
#include "sound/level_event_sounds.h"

#include "car/four_wheel_car.h"
#include "front_end/sound_manager.h"
#include "level/level_manager.h"
#include "plane/destructing_trail.h"
#include "platform/core/core.h"
#include "sound/sound_event_log.h"

namespace Brimvale::Sound {

using Core::GamePlay::DestructingTrail;

void LevelEventSounds::Start() {
    for (DestructingTrail* trail : Engine::FindObjectsOfType<DestructingTrail>()) {
        trail->OnBlackHoleMake.Add(this, &LevelEventSounds::OnBlackHoleMake);
        m_trails.emplace_back(trail);
    }
}

void LevelEventSounds::OnDisable() {
    for (const auto& trail : m_trails) {
        if (trail) {
            trail->OnBlackHoleMake.Remove(this, &LevelEventSounds::OnBlackHoleMake);
        }
    }
    m_trails.clear();
}

void LevelEventSounds::OnBlackHoleMake(Core::GamePlay::BlackHole&, const std::vector<glm::vec2>&) {
    LogSoundEvent("loop closed");
    Play(loopClosed);
    LogSoundEvent("pit opened");
    Play(groundDrop);
}

void LevelEventSounds::Update() {
    for (auto* car : Engine::FindObjectsOfType<Core::GamePlay::FourWheelCar>()) {
        // The insert runs only past the depth and reports true just the first time: at the default
        // 1.5, a car at y -1.4 is not recorded, at -1.6 it sounds once.
        if (car->transform().position().y < -swallowDepth && m_swallowed.insert(car).second) {
            LogSoundEvent("car swallowed");
            Play(carSwallowed);
        }
    }
    // A negative outcome means the level is still undecided; 0 is the win.
    if (!m_decided && levelManager && levelManager->lastOutcome() >= 0) {
        m_decided = true;
        if (levelManager->lastOutcome() == 0) {
            LogSoundEvent("win panel");
            if (SoundManager::Instance) {
                Play(SoundManager::Instance->resultPanel);
            }
        } else {
            LogSoundEvent("loss"); // the level manager sounds the car blast itself
        }
    }
}

void LevelEventSounds::Play(const std::shared_ptr<Engine::AudioClip>& clip) const {
    if (SoundManager::Instance && clip) {
        SoundManager::Instance->PlaySound(clip);
    }
}

} // namespace Brimvale::Sound
