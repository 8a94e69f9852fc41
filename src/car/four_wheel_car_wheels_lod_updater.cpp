/*
 * Runs two loops at different paces that share m_currentLOD: a routine looks up the level on
 * screen at intervals, and FixedUpdate moves that level's wheel views. Start takes the wheels and
 * the LOD group, starts the routine and subscribes to the level's end, which destroys this
 * component.
 */
#include "car/four_wheel_car_wheels_lod_updater.h"

#include "car/four_wheel_car.h"
#include "engine_extensions/detail_level_group_extension.h"
#include "level_end/level_end_signal.h"
#include "platform/core/transform.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/scene/lod_group.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace Brimvale::Core::GamePlay {

std::unique_ptr<Engine::Component> FourWheelCarWheelsLODUpdater::Clone() const {
    return std::make_unique<FourWheelCarWheelsLODUpdater>(*this);
}

std::string_view FourWheelCarWheelsLODUpdater::FirstWord(std::string_view name) {
    const std::size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = name.find(' ', begin);
    // For "  Rear left" begin is 2 and end is 6, so four characters, "Rear", are returned. The
    // result points into `name` and must not outlive it.
    return name.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

void FourWheelCarWheelsLODUpdater::Start() {
    // Read in Start, after the car's Awake has swapped a clone's copied wheels for its own.
    if (const auto* car = gameObject().GetComponent<FourWheelCar>()) {
        m_wheels = car->Wheels();
    }
    m_detailLevelGroup =
        Engine::Ref<Engine::LODGroup>(gameObject().GetComponent<Engine::LODGroup>());
    StartRoutine(UpdateLOD());
    if (auto observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Add(this, &FourWheelCarWheelsLODUpdater::StopUpdatingView);
    }
}

void FourWheelCarWheelsLODUpdater::FixedUpdate() {
    UpdateCarWheelsView();
}

void FourWheelCarWheelsLODUpdater::OnValidate() {
    if (!(m_intervalOfViewUpdating >= 0.0f)) { // NaN too: a search every frame
        m_intervalOfViewUpdating = 0.0f;
    }
}

Engine::Routine FourWheelCarWheelsLODUpdater::UpdateLOD() {
    for (;;) {
        // The search comes before the wait, so a level can be known from the routine's first run.
        // Without a LOD group the reference stays empty and no view moves.
        m_currentLOD =
            m_detailLevelGroup
                ? EngineExtensions::DetailLevelGroupExtension::GetCurrentLOD(*m_detailLevelGroup)
                : Engine::Ref<Engine::GameObject>();
        co_await Engine::WaitForSeconds(m_intervalOfViewUpdating);
    }
}

void FourWheelCarWheelsLODUpdater::UpdateCarWheelsView() {
    if (m_currentLOD.IsAbsent()) {
        return;
    }
    // The level is known by its first renderer's object, and the wheel views are that object's
    // siblings, as in BuildCar, where body and wheels share the parent "Model".
    const Engine::Transform* parent = m_currentLOD->transform().parent();
    if (parent == nullptr) {
        return;
    }
    for (const Engine::Ref<Engine::WheelCollider>& wheel : m_wheels) {
        if (wheel.IsAbsent()) {
            continue;
        }
        // The wheels' first words must differ: "Wheel FL" and "Wheel FR" would both move a view
        // named "Wheel". The names in kWheelNames are single words, so there the whole name
        // counts.
        const std::string_view word = FirstWord(wheel->name());
        if (word.empty()) {
            continue;
        }
        // A direct child of exactly that name (Transform::Find would read '/' as a path).
        for (Engine::Transform* view : parent->children()) {
            // A destroyed child is passed over, so a live one of the same name later in the list
            // can still match.
            if (!view->IsDestroyed() && view->gameObject().name() == word) {
                UpdateLOD(*view, *wheel);
                break;
            }
        }
    }
}

// Shares its name with the search routine, but this overload only copies one wheel's pose to one
// view.
void FourWheelCarWheelsLODUpdater::UpdateLOD(Engine::Transform& view,
                                             const Engine::WheelCollider& wheel) const {
    glm::vec3 position;
    glm::quat rotation;
    wheel.GetWorldPose(position, rotation);
    view.SetPositionAndRotation(position, rotation);
}

void FourWheelCarWheelsLODUpdater::StopUpdatingView() {
    Engine::Destroy(*this); // ends the search routine too
}

} // namespace Brimvale::Core::GamePlay
