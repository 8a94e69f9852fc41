/*
 * Moves the visible wheels with the simulated ones, pairing the two by name, so their lists may be
 * in different orders. Awake first points copied view references back below this car and then
 * takes the wheels from the FourWheelCar. Each physics step matches them afresh and writes the
 * wheel's pose to the view.
 */
#include "car/four_wheel_car_view_updater.h"

#include "car/four_wheel_car.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/wheel_collider.h"

#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace Brimvale::Core::GamePlay {

namespace {
constexpr std::size_t kViewCount = 4;
}

std::unique_ptr<Engine::Component> FourWheelCarViewUpdater::Clone() const {
    return std::make_unique<FourWheelCarViewUpdater>(*this);
}

void FourWheelCarViewUpdater::Awake() {
    AdoptOwnViews();
    FindWheelsToUpdateColliders();
}

void FourWheelCarViewUpdater::FixedUpdate() {
    UpdateCarWheelsViews();
}

void FourWheelCarViewUpdater::OnValidate() {
    m_wheelsToUpdateTransforms.resize(kViewCount);
}

void FourWheelCarViewUpdater::FindWheelsToUpdateColliders() {
    const auto* car = gameObject().GetComponent<FourWheelCar>();
    if (car == nullptr) {
        // Without a car the slots are emptied, so the physics step finds nothing to move.
        m_wheelsToUpdateColliders = {};
        return;
    }
    // This copies the references as they are now, so on a clone the car must have adopted its own
    // wheels before this runs.
    m_wheelsToUpdateColliders = car->Wheels();
}

void FourWheelCarViewUpdater::UpdateCarWheelsViews() {
    for (const Engine::Ref<Engine::WheelCollider>& wheel : m_wheelsToUpdateColliders) {
        if (wheel.IsAbsent()) {
            continue;
        }
        for (const Engine::Ref<Engine::Transform>& view : m_wheelsToUpdateTransforms) {
            if (view.IsPresent() && view->name() == wheel->name()) {
                UpdateWheelViewSmoothly(*view, *wheel);
                break;
            }
        }
    }
}

void FourWheelCarViewUpdater::UpdateWheelViewSmoothly(Engine::Transform& view,
                                                      const Engine::WheelCollider& wheel) const {
    glm::vec3 position;
    glm::quat rotation;
    wheel.GetWorldPose(position, rotation);
    // Above 1 the view would turn past the wheel's rotation. At 0.25, a view 40 degrees off a
    // still wheel is 30 off after one step and 22.5 after two.
    const float share = Engine::Math::Clamp01(m_viewUpdatingSmoothness);
    // The position is taken whole, so the view does not trail behind a moving car.
    view.SetPositionAndRotation(position, glm::slerp(view.rotation(), rotation, share));
}

void FourWheelCarViewUpdater::AdoptOwnViews() {
    for (Engine::Ref<Engine::Transform>& view : m_wheelsToUpdateTransforms) {
        Engine::Transform* current = view.Raw();
        if (current == nullptr || current->IsChildOf(transform())) {
            continue;
        }
        // The view's place below the original car (the nearest ancestor with an updater), as
        // child indices; physics wheels share the views' names, so names alone would not do.
        std::vector<int> path;
        Engine::Transform* at = current;
        // Climbing from the view upward stores the indices deepest first.
        while (at != nullptr &&
               at->gameObject().GetComponent<FourWheelCarViewUpdater>() == nullptr) {
            path.push_back(at->GetSiblingIndex());
            at = at->parent();
        }
        if (at == nullptr) {
            continue;
        }
        Engine::Transform* own = &transform();
        // Read backwards, the path leads down from this car: {2, 0} means child 0, then that
        // child's child 2. An index this car does not have yields null and ends the walk.
        for (auto index = path.rbegin(); index != path.rend() && own != nullptr; ++index) {
            own = *index < own->childCount() ? &own->GetChild(*index) : nullptr;
        }
        // The name check rejects a child that sits at the same place but is another object, as
        // when the children's order has changed.
        if (own != nullptr && own->name() == current->name()) {
            view = Engine::Ref<Engine::Transform>(own);
        }
    }
}

} // namespace Brimvale::Core::GamePlay
