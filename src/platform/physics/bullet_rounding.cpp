/*
 * Holds one product in its own unit, since compile flags decide its rounding.
 */
#include "platform/physics/bullet_rounding.h"

namespace Engine::PhysicsDetail {

btVector3 TurnAsBullet(const btMatrix3x3& basis, const btVector3& v) {
    return basis * v;
}

} // namespace Engine::PhysicsDetail
