// Flush: game code's changes (moved transforms, rescaled or rebuilt shapes) into Bullet, before
// each step and each query.

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_math.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

namespace Engine::PhysicsDetail {

// Asleep bodies do not notice that the ground under them changed, so each one whose box meets the
// given region is woken. The box is widened by half a metre on every side: with a region ending at
// y = 0, a sleeping body whose lowest point is at 0.4 still wakes. Kinematic bodies and those
// already awake are skipped.
void World::WakeBodiesNear(const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3 slack(0.5f, 0.5f, 0.5f);
    for (BodyRecord* body : bodyOrder) {
        if (body->kinematicInWorld || body->rb->isActive()) {
            continue;
        }
        btVector3 low, high;
        body->rb->getAabb(low, high);
        if (TestAabbAgainstAabb2(low, high, aabbMin - slack, aabbMax + slack)) {
            body->rb->activate(true);
        }
    }
}

// The order matters. Body poses and scales go first, then shapes, and compounds last, because both
// earlier passes can set compoundDirty. Rebuilding at the end gives a body one rebuild however
// many of its colliders changed, and the compound then points at current shapes.
void World::SyncIn() {
    SyncBodiesIn();
    for (auto& record : colliders) {
        if (record->placement != Placement::None && record->collider != nullptr) {
            SyncColliderIn(*record);
        }
    }
    for (BodyRecord* body : bodyOrder) {
        if (body->settingsDirty) {
            ApplySettings(*body);
        }
        if (body->compoundDirty) {
            RebuildCompound(*body);
        }
    }
}

void World::SyncBodiesIn() {
    for (BodyRecord* body : bodyOrder) {
        const Transform& transform = body->body->transform();
        const glm::vec3 scale = transform.lossyScale();
        const std::uint64_t version = transform.version();
        if (scale != body->seenScale) {
            body->seenScale = scale;
            body->compoundDirty = true;
            body->seenVersion = 0; // the centre of mass moved with the scale
        }
        if (version != body->seenVersion) {
            body->seenVersion = version;
            const btTransform frame = body->FrameFromTransform();
            // seenVersion is already stored by now, so a bad transform is reported once per change
            // and not on every flush.
            if (Finite(frame.getOrigin()) && Finite(frame.getRotation())) {
                body->rb->setWorldTransform(frame);
                if (!body->kinematicInWorld) {
                    // Kinematic bodies keep the old pose here: Bullet reads their speed from it.
                    body->rb->setInterpolationWorldTransform(frame);
                    body->rb->activate(true);
                }
                // A query may follow with no step in between, so the broadphase box has to move
                // along with the pose.
                dynamics->updateSingleAabb(body->rb.get());
            } else {
                Log::Error("Rigidbody " + body->body->name() +
                           ": its transform is not finite; the body stays where it was");
            }
        }
    }
}

// Takes over shape changes first and the pose second, since a static object's box and the bodies
// to wake depend on the new shape.
void World::SyncColliderIn(ColliderRecord& record) {
    const Transform& transform = record.collider->transform();
    const glm::vec3 scale = SafeScale(transform.lossyScale());
    bool rebuilt = false;
    MeshCollider* meshCollider = record.mesh;
    // Worked out before BuildShape, which stores the new surface version and would hide the change
    // from the test further down.
    const bool surfaceChanged =
        meshCollider != nullptr && record.surfaceVersion != meshCollider->m_surfaceVersion;
    // shapeScale holds the cleaned scale, so it is compared with a cleaned one; a NaN would differ
    // from itself and rebuild the shape on every flush.
    if (record.shapeDirty || scale != record.shapeScale || surfaceChanged) {
        BuildShape(record);
        rebuilt = true;
    }
    if (surfaceChanged && record.shape != nullptr) {
        SurfaceMoved(record, *meshCollider);
    }
    const std::uint64_t version = transform.version();
    if (record.placement == Placement::Own && record.inWorld &&
        (version != record.seenVersion || rebuilt)) {
        record.seenVersion = version;
        record.object->setWorldTransform(OwnPose(record));
        dynamics->updateSingleAabb(record.object.get());
        // Bodies may rest on static colliders, so those near the new place wake. Triggers hold
        // nothing up.
        if (record.tag.kind == ObjectKind::Static) {
            btVector3 low, high;
            record.object->getCollisionShape()->getAabb(record.object->getWorldTransform(), low,
                                                        high);
            WakeBodiesNear(low, high);
        }
    } else if (record.placement == Placement::CompoundChild && record.owner != nullptr &&
               version != record.seenVersion) {
        record.seenVersion = version;
        // A collider on the body's own object cannot shift relative to it by a transform change.
        // One on another object is measured against the pose stored at the last rebuild, and
        // differences up to 1e-5 count as rounding, sparing a rebuild.
        if (&record.collider->gameObject() != &record.owner->body->gameObject()) {
            const btTransform local = LocalInBody(record);
            const float moved = (local.getOrigin() - record.localInBody.getOrigin()).length();
            const float turned =
                local.getRotation().angleShortestPath(record.localInBody.getRotation());
            if (moved > 1.0e-5f || turned > 1.0e-5f) {
                record.owner->compoundDirty = true;
            }
        }
    }
}

void World::SurfaceMoved(ColliderRecord& record, const MeshCollider& meshCollider) {
    // Contact points remember where the old surface was: drop them with the pairs.
    btCollisionObject* object =
        record.placement == Placement::Own ? record.object.get() : record.owner->rb.get();
    if (object != nullptr && object->getBroadphaseHandle() != nullptr) {
        dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            object->getBroadphaseHandle(), dispatcher.get());
    }
    // Bodies over the moved part fall; the rest of the surface is as it was.
    Bounds world = meshCollider.bounds();
    if (record.movedRegion) {
        const glm::mat4 matrix = record.collider->transform().localToWorldMatrix();
        // The corner's bits choose low or high per axis: corner 5 (binary 101) takes high x, low
        // y, high z. All eight are placed, because under rotation any of them can be the
        // outermost.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 point((corner & 1) ? record.movedHigh.x : record.movedLow.x,
                                  (corner & 2) ? record.movedHigh.y : record.movedLow.y,
                                  (corner & 4) ? record.movedHigh.z : record.movedLow.z);
            const glm::vec3 placed = glm::vec3(matrix * glm::vec4(point, 1.0f));
            if (corner == 0) {
                world = Bounds{placed, glm::vec3(0.0f)};
            } else {
                world.Encapsulate(placed);
            }
        }
    }
    WakeBodiesNear(ToBt(world.min()), ToBt(world.max()));
}

// Structure is resolved first because SyncIn goes by each collider's placement and by the list of
// simulated bodies.
void World::Flush() {
    if (structureDirty) {
        ResolveStructure();
    }
    SyncIn();
}

} // namespace Engine::PhysicsDetail
