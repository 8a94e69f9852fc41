// Sums that must round as the same sums in Bullet's own library round. The game is built without
// fused multiply-adds; Bullet's library may not be (Debian's for ARM64 fuses them), so these are
// built as the library is (see CMakeLists.txt).
#pragma once

#include <LinearMath/btMatrix3x3.h>

namespace Engine::PhysicsDetail {

// basis * v, as Bullet turns a triangle's hit normal into the world.
btVector3 TurnAsBullet(const btMatrix3x3& basis, const btVector3& v);

} // namespace Engine::PhysicsDetail
