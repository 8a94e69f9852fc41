/*
 * Answers ray and sphere queries against the Bullet world and turns Bullet's hits back into the
 * game's colliders. The free functions look up the current world and forward to PhysicsWorld,
 * whose two query methods reject unusable numbers, flush, and then run Bullet's test with a
 * callback object. The callbacks filter candidates cheaply by object first, then map each hit to a
 * collider record through the World. The flush has to come before the test, or the query would see
 * poses and shapes from before game code's latest changes.
 */
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace Engine {

using PhysicsDetail::ColliderRecord;
using PhysicsDetail::ObjectKind;
using PhysicsDetail::ObjectTag;
using PhysicsDetail::ToBt;
using PhysicsDetail::ToGlm;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The range check comes before the shift, as shifting a 32-bit value by 32 or more is undefined.
// The mask is read as unsigned so that bit 31 is an ordinary layer: layer 8 with mask 256 gives
// (256 >> 8) & 1 = 1.
bool OnLayer(const Collider& collider, int layerMask) {
    const int layer = collider.gameObject().layer();
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
}

// Keeps the nearest hit that passes the layer mask. Layers are tested per hit and not per object,
// since the children of one compound body can sit on different layers.
struct QueryRay final : btCollisionWorld::ClosestRayResultCallback {
    QueryRay(const btVector3& from, const btVector3& to, const PhysicsDetail::World& world,
             int layerMask, bool hitTriggers)
        : ClosestRayResultCallback(from, to), world(world), layerMask(layerMask),
          hitTriggers(hitTriggers) {}

    // Runs on broadphase candidates before their shapes are tested, so untagged objects, and
    // triggers when unwanted, cost no shape test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
        if (tag == nullptr || (!hitTriggers && tag->kind == ObjectKind::Trigger)) {
            return false;
        }
        return ClosestRayResultCallback::needsCollision(proxy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        // The shape info tells which triangle or compound child was hit. Simple shapes come
        // without it, and -1 stands for that.
        const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_shapePart : -1;
        const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderRecord* record = world.ColliderOf(result.m_collisionObject, part, index);
        if (record == nullptr || record->collider == nullptr ||
            !OnLayer(*record->collider, layerMask)) {
            // The unchanged fraction keeps the search range as it was: with a best hit at 0.6, a
            // masked-out one at 0.3 leaves 0.6 in force.
            return m_closestHitFraction; // passes through, the ray goes on
        }
        // Bullet reports only hits nearer than the best so far, so overwriting the collider keeps
        // it matched to the stored point and normal.
        collider = record->collider;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const PhysicsDetail::World& world;
    int layerMask;
    bool hitTriggers;
    Collider* collider = nullptr;
};

struct QuerySphere final : btCollisionWorld::ContactResultCallback {
    QuerySphere(const PhysicsDetail::World& world, const btCollisionObject& self, bool movingOnly)
        : world(world), self(self), movingOnly(movingOnly) {}

    // Replaces Bullet's group and mask test, so filter groups play no part here. The static test
    // is made before any shape work, which is what makes movingOnly cheap.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != &self && object->getUserPointer() != nullptr &&
               !(movingOnly && object->isStaticObject());
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0,
                             int /*partId0*/, int /*index0*/,
                             const btCollisionObjectWrapper* wrapper1, int /*partId1*/,
                             int /*index1*/) override {
        // A positive distance is a gap between the shapes; zero is touching and negative is
        // overlap.
        if (point.getDistance() > 0.0f) {
            return 0.0f;
        }
        // Bullet may hand over the pair in either order, so the probe is recognised by its
        // address.
        const btCollisionObjectWrapper* other =
            wrapper0->getCollisionObject() == &self ? wrapper1 : wrapper0;
        const ColliderRecord* record = world.ColliderOfWrapper(other);
        // A mesh or box can give several contact points, hence the search for a record already
        // found.
        if (record != nullptr && record->collider != nullptr &&
            std::find(found.begin(), found.end(), record) == found.end()) {
            found.push_back(record);
        }
        return 0.0f;
    }

    const PhysicsDetail::World& world;
    const btCollisionObject& self;
    bool movingOnly;
    std::vector<const ColliderRecord*> found;
};

} // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider != nullptr ? &collider->transform() : nullptr;
}

// On false, `hit` is left as the caller passed it.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           int layerMask, RaycastHit& hit, bool hitTriggers) {
    const float length = glm::length(direction);
    // NaN lengths are refused here because std::min below would pass them on. Infinity is allowed
    // and gets cut to MaxRayDistance.
    if (!Finite(origin) || !Finite(direction) || !(length > 1.0e-12f) || std::isnan(maxDistance) ||
        maxDistance < 0.0f) {
        return false;
    }
    const float reach = std::min(maxDistance, Physics::MaxRayDistance);
    m_world->Flush();
    const glm::vec3 unit = direction / length;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * reach);
    QueryRay ray(from, to, *m_world, layerMask, hitTriggers);
    m_world->dynamics->rayTest(from, to, ray);
    if (!ray.hasHit() || ray.collider == nullptr) {
        return false;
    }
    hit.point = ToGlm(ray.m_hitPointWorld);
    // A zero normal cannot be normalised; the hit then faces back along the ray.
    hit.normal =
        ray.m_hitNormalWorld.length2() > 0.0f ? ToGlm(ray.m_hitNormalWorld.normalized()) : -unit;
    // The fraction is of the segment cast, not of maxDistance: reach 50 and fraction 0.2 give 10
    // units.
    hit.distance = ray.m_closestHitFraction * reach;
    hit.collider = ray.collider;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   bool movingOnly) {
    std::vector<Collider*> result;
    if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
        return result;
    }
    m_world->Flush();
    // A radius of zero is valid and acts as a point probe of a tenth of a millimetre.
    btSphereShape sphere(std::max(radius, 1.0e-4f));
    // The probe lives on the stack and is not added to the world, so nothing has to be removed
    // afterwards.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QuerySphere query(*m_world, probe, movingOnly);
    m_world->dynamics->contactTest(&probe, query);
    for (const ColliderRecord* record : query.found) {
        result.push_back(record->collider);
    }
    return result;
}

namespace Physics {

bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
             RaycastHit& hit, bool hitTriggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr) {
        Log::Error("Physics.Raycast: there is no physics world");
        return false;
    }
    return world->Raycast(origin, direction, maxDistance, layerMask, hit, hitTriggers);
}

bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             int layerMask) {
    RaycastHit ignored;
    return Raycast(origin, direction, maxDistance, layerMask, ignored, true);
}

std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, bool movingOnly) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr) {
        Log::Error("Physics.OverlapSphere: there is no physics world");
        return {};
    }
    return world->OverlapSphere(center, radius, movingOnly);
}

// Without a world this gives the value a new World starts with and logs nothing, unlike the other
// functions here.
glm::vec3 gravity() {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world != nullptr ? world->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void SetGravity(const glm::vec3& value) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (world == nullptr) {
        Log::Error("Physics.SetGravity: there is no physics world");
        return;
    }
    world->SetGravity(value);
}

} // namespace Physics
} // namespace Engine
