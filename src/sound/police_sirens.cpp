/*
 * Gives each police car present when Start runs its own looping voice and steers it every frame.
 * Start only pairs cars with voices; the loops begin together in the first Update that sees
 * GameStarted. From then on the distance to the player sets the volume, the place on screen sets
 * the pan, and m_fade scales the volume down once the level is over.
 */
#include "sound/police_sirens.h"

#include "car/four_wheel_car.h"
#include "front_end/sound_manager.h"
#include "input/four_wheel_car_interactor.h"
#include "level/level_manager.h"
#include "ai/police.h"
#include "platform/core/core.h"
#include "platform/render/scene/camera.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace Brimvale::Sound {

float PoliceSirens::VolumeAt(float distance) const {
    const float span = std::max(farDistance - nearDistance, 1e-3f);
    // At the defaults, 50 m gives (90 - 50) / 80 = 0.5, squared 0.25, so the volume is 0.08 + 0.47
    // * 0.25, about 0.2.
    const float closeness = std::clamp((farDistance - distance) / span, 0.0f, 1.0f);
    // Squared: it swells as it closes in, as loudness grows for the ear.
    return farVolume + (nearVolume - farVolume) * closeness * closeness;
}

float PoliceSirens::PanAt(float viewportX, float depth) const {
    // At viewport x 0.75 in front of the camera the default pan is 0.5 * 0.8 = 0.4; behind it x
    // becomes 0.25 and the pan -0.4.
    const float x = depth < 0.0f ? 1.0f - viewportX : viewportX;
    return std::clamp((x - 0.5f) * 2.0f, -1.0f, 1.0f) * panWidth;
}

const Engine::AudioVoice* PoliceSirens::VoiceOf(int index) const {
    if (index < 0 || index >= static_cast<int>(m_sirens.size())) {
        return nullptr;
    }
    return m_sirens[static_cast<size_t>(index)].voice.get();
}

void PoliceSirens::Start() {
    for (const auto& object : Engine::SceneManager::GetActiveScene().objects()) {
        if (object->GetComponent<Core::GamePlay::AI::Police>() != nullptr) {
            m_sirens.push_back({Engine::Ref<Engine::GameObject>(object.get()),
                                std::make_unique<Engine::AudioVoice>()});
        }
    }
}

void PoliceSirens::OnDisable() {
    for (Siren& siren : m_sirens) {
        siren.voice->Stop();
    }
}

void PoliceSirens::Update() {
    // An empty clip list has to leave here, as the modulo below divides by its size.
    if (levelManager.IsAbsent() || sirens.empty()) {
        return;
    }
    if (!m_started) {
        if (!levelManager->GameStarted) {
            return;
        }
        m_started = true;
        for (size_t i = 0; i < m_sirens.size(); ++i) {
            m_sirens[i].voice->SetMute(true); // until the switch is read below
            m_sirens[i].voice->Play(sirens[i % sirens.size()], true, 0.0f);
        }
    }
    if (levelManager->Gameover) {
        // At 0.02 s a frame a 1 s fade takes about 50 frames; a fadeSeconds of 0 silences at once
        // instead of dividing by zero.
        m_fade = fadeSeconds > 0.0f
                     ? std::max(0.0f, m_fade - Engine::Time::deltaTime() / fadeSeconds)
                     : 0.0f;
    }
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    const Core::GamePlay::FourWheelCar* player =
        interactor != nullptr ? interactor->m_carToInteractWith.Get() : nullptr;
    const Engine::Camera* camera = Engine::Camera::main();
    const bool soundOn = SoundManager::Instance && SoundManager::Instance->IsSoundOn;
    for (Siren& siren : m_sirens) {
        // Stopping is final: Play is called only in the start block above, so nothing here
        // restarts a car that turns active again.
        if (siren.car.IsAbsent() || !siren.car->activeInHierarchy() || m_fade <= 0.0f) {
            siren.voice->Stop();
            continue;
        }
        const glm::vec3 where = siren.car->transform().position();
        const float distance =
            player != nullptr ? glm::length(where - player->transform().position()) : farDistance;
        siren.voice->SetVolume(VolumeAt(distance) * m_fade);
        if (camera != nullptr) {
            const glm::vec3 viewport = camera->WorldToViewportPoint(where);
            siren.voice->SetPan(PanAt(viewport.x, viewport.z));
        }
        siren.voice->SetMute(!soundOn);
    }
}

} // namespace Brimvale::Sound
