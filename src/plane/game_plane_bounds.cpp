/*
 * Reads the registered plane's collider box at each call and makes it taller.
 */
#include "plane/game_plane_bounds.h"

#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider.h"

namespace Brimvale::Core::GamePlay {

Engine::Bounds GamePlaneBounds(float verticalStretch) {
    const Engine::Ref<PlaneOfCarTravellingDestructor> plane =
        PlaneOfCarTravellingDestructor::GetInstance(); // logs when the scene has none
    if (plane.IsAbsent()) {
        return {};
    }
    Engine::Bounds bounds;
    if (auto* collider = plane->gameObject().GetComponent<Engine::MeshCollider>()) {
        bounds = collider->bounds();
    }
    // Half of the stretch goes to each side: 100 lifts the top by 50 and lowers the bottom by 50.
    bounds.Expand({0.0f, verticalStretch, 0.0f});
    return bounds;
}

} // namespace Brimvale::Core::GamePlay
