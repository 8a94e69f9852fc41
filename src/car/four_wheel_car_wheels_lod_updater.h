#pragma once
// Puts the wheel views of whichever level of detail is on screen on the car's physics wheels.
// Every m_intervalOfViewUpdating seconds it asks the car's LOD group which level was drawn last
// frame; every physics step it copies each wheel's pose, unsmoothed, onto the view named with the
// first word of the wheel's name among the children of that level's first renderer's parent.
// While no level is on screen (the car is off camera) it moves nothing. It removes itself when
// the level ends; the views stay where they were put last.

#include "platform/core/behaviour.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

#include <array>
#include <memory>
#include <string_view>

namespace Engine {
class LODGroup;
class Transform;
class WheelCollider;
} // namespace Engine

namespace Brimvale::Core::GamePlay {

class FourWheelCarWheelsLODUpdater : public Engine::Behaviour {
public:
    FourWheelCarWheelsLODUpdater() = default;
    FourWheelCarWheelsLODUpdater(const FourWheelCarWheelsLODUpdater&) = default;
    std::unique_ptr<Engine::Component> Clone() const override;

    // Configured value: seconds between two searches for the level on screen, never below 0.
    // The search walks the group's levels; the poses are copied every step regardless.
    float m_intervalOfViewUpdating = 0.0f;

    // The object of the first renderer of the level found on screen at the last search; empty
    // when none was.
    const Engine::Ref<Engine::GameObject>& currentLOD() const { return m_currentLOD; }

    // The first piece of `name` split at spaces, empty pieces dropped (" Wheel FL" gives
    // "Wheel"); empty when the name holds nothing but spaces.
    static std::string_view FirstWord(std::string_view name);

    void Start() override;
    void FixedUpdate() override;
    void OnValidate() override;

private:
    Engine::Routine UpdateLOD();
    void UpdateCarWheelsView();
    void UpdateLOD(Engine::Transform& view, const Engine::WheelCollider& wheel) const;
    void StopUpdatingView();

    std::array<Engine::Ref<Engine::WheelCollider>, 4> m_wheels;
    Engine::Ref<Engine::LODGroup> m_detailLevelGroup;
    Engine::Ref<Engine::GameObject> m_currentLOD;
};

} // namespace Brimvale::Core::GamePlay
