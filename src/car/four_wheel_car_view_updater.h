#pragma once
// Puts a car's four wheel views on its physics wheels every physics step: each view goes to the
// wheel of exactly its name (case and spaces count), at the wheel's position, and turns part of
// the way to the wheel's rotation, so the views never jitter with the suspension's spin and
// steer noise. Sits on the car's object next to its FourWheelCar and runs for the car's life.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <array>
#include <memory>
#include <vector>

namespace Engine {
class Transform;
class WheelCollider;
} // namespace Engine

namespace Brimvale::Core::GamePlay {

class FourWheelCarViewUpdater : public Engine::Behaviour {
public:
    FourWheelCarViewUpdater() = default;
    FourWheelCarViewUpdater(const FourWheelCarViewUpdater&) = default;
    std::unique_ptr<Engine::Component> Clone() const override;

    // Configured values, set by the scene builder as an editor would (OnValidate follows).
    // Share of the remaining rotation a view closes per physics step, used clamped to 0..1:
    // 1 copies the wheel's rotation, 0 never turns the view.
    float m_viewUpdatingSmoothness = 0.0f;
    // The four wheel views, each named exactly as one physics wheel of the car.
    std::vector<Engine::Ref<Engine::Transform>> m_wheelsToUpdateTransforms;

    void Awake() override;
    void FixedUpdate() override;
    // Keeps exactly four view slots: leading ones kept, missing ones empty, extra ones dropped.
    void OnValidate() override;

private:
    void FindWheelsToUpdateColliders();
    void UpdateCarWheelsViews();
    void UpdateWheelViewSmoothly(Engine::Transform& view, const Engine::WheelCollider& wheel) const;
    // A clone of a live car first points at the original's views; it takes the views of the
    // same names under its own object instead, so it never moves another car's wheels.
    void AdoptOwnViews();

    std::array<Engine::Ref<Engine::WheelCollider>, 4> m_wheelsToUpdateColliders;
};

} // namespace Brimvale::Core::GamePlay
