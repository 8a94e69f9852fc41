#include "sound/engine_hum.h"

#include "car/four_wheel_car.h"
#include "front_end/sound_manager.h"
#include "input/four_wheel_car_interactor.h"
#include "platform/core/core.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace Brimvale::Sound {

namespace {
float Share(float speed, float top) {
    return top > 0.0f ? std::clamp(speed / top, 0.0f, 1.0f) : 1.0f;
}
} // namespace

float EngineHum::PitchAt(float speed) const {
    return idlePitch + (topPitch - idlePitch) * Share(speed, topSpeed);
}

float EngineHum::VolumeAt(float speed) const {
    return idleVolume + (topVolume - idleVolume) * Share(speed, topSpeed);
}

void EngineHum::Start() {
    if (clip) {
        m_voice.SetPitch(idlePitch); // before the play: the speed change is set up with it
        // Muted until the first frame reads the sound switch (the sound manager may not have
        // read the settings yet).
        m_voice.SetMute(true);
        m_voice.Play(clip, true, idleVolume);
    }
}

void EngineHum::OnDisable() {
    m_voice.Stop();
}

void EngineHum::Update() {
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    Core::GamePlay::FourWheelCar* car =
        interactor != nullptr ? interactor->m_carToInteractWith.Get() : nullptr;
    if (car == nullptr || !car->gameObject().activeInHierarchy()) {
        m_voice.Stop();
        return;
    }
    const auto* body = car->gameObject().GetComponent<Engine::Rigidbody>();
    const float speed = body != nullptr ? glm::length(body->velocity()) : 0.0f;
    m_voice.SetPitch(PitchAt(speed));
    m_voice.SetVolume(VolumeAt(speed));
    m_voice.SetMute(!(SoundManager::Instance && SoundManager::Instance->IsSoundOn));
}

} // namespace Brimvale::Sound
