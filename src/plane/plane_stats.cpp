/*
 * Counts the rigid bodies that have sunk far below the plane and publishes the number.
 */
#include "plane/plane_stats.h"

#include "platform/core/find.h"
#include "platform/core/stats.h"
#include "platform/physics/rigidbody.h"

namespace Brimvale::Core::GamePlay {

int CountBodiesBelowPlane(float intactSurfaceHeight) {
    const float limit = intactSurfaceHeight - kSwallowedDepth;
    int count = 0;
    for (const Engine::Rigidbody* body : Engine::FindObjectsOfType<Engine::Rigidbody>()) {
        // The comparison is strict: with the surface at 0, a body at exactly -20 is not counted.
        count += body->position().y < limit ? 1 : 0;
    }
    return count;
}

void PublishBodiesBelowPlane(float intactSurfaceHeight) {
    Engine::Stats::Set("bodies_below_plane", CountBodiesBelowPlane(intactSurfaceHeight));
}

} // namespace Brimvale::Core::GamePlay
