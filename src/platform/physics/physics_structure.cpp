// Structure: which collider belongs to which body, and what is in the Bullet world.

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_math.h"

#include <algorithm>
#include <cmath>

namespace Engine::PhysicsDetail {

// Walks from the component's own object up to the root and stops at the nearest Rigidbody,
// whatever its state. If that body is not in the world the result is null, even when a higher body
// is simulated.
BodyRecord* World::OwnerOf(const Component& component) const {
    for (const Transform* at = &component.transform(); at != nullptr; at = at->parent()) {
        if (const Rigidbody* body = at->gameObject().GetComponent<Rigidbody>()) {
            BodyRecord* record = body->m_record;
            return record != nullptr && record->inWorld ? record : nullptr;
        }
    }
    return nullptr;
}

void World::AddBody(BodyRecord& record) {
    Rigidbody& body = *record.body;
    if (!record.rb) {
        record.compound = std::make_unique<btCompoundShape>(true, 4);
        btRigidBody::btRigidBodyConstructionInfo info(record.SimulatedMass(), nullptr,
                                                      record.compound.get());
        record.rb = std::make_unique<btRigidBody>(info);
        record.rb->setUserPointer(&record.tag);
        record.lastGood = record.FrameFromTransform();
    }
    // Written back when the body left the simulation, or set by game code before it came in.
    record.rb->setLinearVelocity(ToBt(body.m_velocity));
    record.rb->setAngularVelocity(ToBt(body.m_angularVelocity));
    record.kinematicInWorld = body.m_isKinematic;
    btRigidBody& rb = *record.rb;
    // Without this flag addRigidBody would overwrite the body's gravity with the world's, undoing
    // the zero that ApplySettings gives when m_useGravity is off.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (record.kinematicInWorld) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    rb.setCollisionFlags(flags);
    const btTransform frame = record.FrameFromTransform();
    rb.setWorldTransform(frame);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so a
    // stale one would look like a sudden jump in the first step.
    rb.setInterpolationWorldTransform(frame);
    record.seenVersion = body.transform().version();
    record.seenScale = body.transform().lossyScale();
    record.compoundDirty = true;
    record.settingsDirty = true;
    ApplySettings(record);
    dynamics->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, kBroadphaseAll);
    if (record.kinematicInWorld) {
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Forced, because setActivationState will not leave DISABLE_DEACTIVATION, which a body
        // that was kinematic still carries. The activate call also resets the sleep timer.
        rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    record.inWorld = true;
}

// Takes the body out of the world but keeps its Bullet objects, so a later AddBody can reuse them.
void World::RemoveBody(BodyRecord& record) {
    if (!record.inWorld) {
        return;
    }
    if (record.body != nullptr) {
        // Kept on the component, so a body enabled again goes on as it was.
        record.body->m_velocity = ToGlm(record.rb->getLinearVelocity());
        record.body->m_angularVelocity = ToGlm(record.rb->getAngularVelocity());
    }
    dynamics->removeRigidBody(record.rb.get());
    record.inWorld = false;
}

void World::Unplace(ColliderRecord& record) {
    ++placements;
    ++surfaceEpoch;
    if (record.placement == Placement::Own && record.inWorld) {
        dynamics->removeCollisionObject(record.object.get());
    }
    record.inWorld = false;
    // Has to run before owner is cleared below, or the body would not learn that its compound lost
    // a child.
    if (record.placement == Placement::CompoundChild && record.owner != nullptr) {
        record.owner->compoundDirty = true;
    }
    record.placement = Placement::None;
    record.owner = nullptr;
    record.tag.body = nullptr;
    record.childIndex = -1;
}

// Expects a record fresh from Unplace. A CompoundChild only gets its shape and marks the owner,
// which must not be null, for a rebuild; an Own collider gets a static collision object of its
// own.
void World::Place(ColliderRecord& record, Placement placement, BodyRecord* owner) {
    ++placements;
    record.placement = placement;
    record.owner = owner;
    record.tag.body = owner;
    if (record.shapeDirty || record.shape == nullptr) {
        BuildShape(record);
    }
    if (placement == Placement::CompoundChild) {
        owner->compoundDirty = true;
        return;
    }
    if (placement != Placement::Own) {
        return;
    }
    // Made even without a shape yet (a mesh collider given its mesh later): the shape's build
    // then brings the object into the world.
    if (!record.object) {
        record.object = std::make_unique<btCollisionObject>();
        record.object->setUserPointer(&record.tag);
    }
    btCollisionObject& object = *record.object;
    const bool trigger = record.collider->m_isTrigger;
    record.tag.kind = trigger ? ObjectKind::Trigger : ObjectKind::Static;
    // Built from scratch, so a collider that stops being a trigger loses the no-response flag.
    // With that flag Bullet still finds contacts, which GatherTriggers reads, but does not push
    // the objects apart.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    object.setCollisionFlags(flags);
    // Triggers meet sleeping bodies too; plain static objects only wake ones.
    object.forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Placement is already Own here while inWorld stays false, so Unplace will not try to remove
    // an object that was never added.
    if (record.shape == nullptr) {
        return;
    }
    object.setCollisionShape(record.shape);
    object.setWorldTransform(OwnPose(record));
    object.setFriction(record.collider->m_friction);
    object.setRestitution(record.collider->m_bounciness);
    dynamics->addCollisionObject(&object, btBroadphaseProxy::StaticFilter, kBroadphaseAll);
    record.seenVersion = record.collider->transform().version();
    record.inWorld = true;
}

// Brings the world in line with the components. Bodies go first because OwnerOf only returns
// bodies already in the world; colliders and wheels then find their owners, and the per-body lists
// are rebuilt last.
void World::ResolveStructure() {
    structureDirty = false;
    for (auto& record : bodies) {
        const bool wanted = record->body != nullptr && record->body->isActiveAndEnabled();
        const bool kinematicChanged = record->inWorld && record->body != nullptr &&
                                      record->body->m_isKinematic != record->kinematicInWorld;
        // A change of m_isKinematic takes both branches: RemoveBody saves the velocities and
        // clears inWorld, so the next test adds the body again with the new flags.
        if (record->inWorld && (!wanted || kinematicChanged)) {
            RemoveBody(*record);
        }
        if (wanted && !record->inWorld) {
            AddBody(*record);
        }
    }
    for (auto& record : colliders) {
        Collider* collider = record->collider;
        Placement placement = Placement::None;
        BodyRecord* owner = nullptr;
        if (collider != nullptr && collider->isActiveAndEnabled()) {
            owner = OwnerOf(*collider);
            const bool onBodyObject = owner != nullptr || collider->attachedRigidbody() != nullptr;
            // A null owner can mean no body at all or a body that is not simulated. Looking for
            // any Rigidbody above tells them apart: the first makes a static collider, the second
            // keeps the collider out of the world.
            const bool underBody = onBodyObject || [&] {
                for (const Transform* at = collider->transform().parent(); at != nullptr;
                     at = at->parent()) {
                    if (at->gameObject().GetComponent<Rigidbody>() != nullptr) {
                        return true;
                    }
                }
                return false;
            }();
            if (underBody && owner == nullptr) {
                placement = Placement::None; // its body is not simulated, so neither is it
            } else if (collider->m_isTrigger || owner == nullptr) {
                // Under a simulated body a solid box becomes a compound child, while a trigger box
                // stays a separate object that remembers its owner. With no body both are separate
                // and the owner is null.
                placement = Placement::Own;
            } else {
                placement = Placement::CompoundChild;
            }
        }
        // Toggling m_isTrigger on a collider without a body leaves placement at Own and owner at
        // null, so only the tag's kind shows the change. Under a simulated body the toggle already
        // changes the placement.
        const bool triggerChanged =
            record->placement == Placement::Own && collider != nullptr &&
            (record->tag.kind == ObjectKind::Trigger) != collider->m_isTrigger;
        if (placement != record->placement || owner != record->owner || triggerChanged) {
            Unplace(*record);
            if (placement != Placement::None) {
                Place(*record, placement, owner);
            }
        }
    }
    for (auto& record : wheels) {
        record->owner = record->wheel != nullptr && record->wheel->isActiveAndEnabled()
                            ? OwnerOf(*record->wheel)
                            : nullptr;
        if (record->wheel != nullptr && record->wheel->isActiveAndEnabled() &&
            record->owner == nullptr && !record->reportedNoBody) {
            record->reportedNoBody = true;
            Log::Error("WheelCollider " + record->wheel->name() +
                       " has no simulated Rigidbody on its object or above it");
        }
    }

    bodyOrder.clear();
    for (auto& record : bodies) {
        if (record->inWorld) {
            // Depth counts all transforms above, not just bodies, so a root body has 0 and one two
            // levels below it has 2. The sort then puts parents before children and keeps list
            // order among equals.
            record->depth = 0;
            for (const Transform* at = record->body->transform().parent(); at != nullptr;
                 at = at->parent()) {
                ++record->depth;
            }
            // Refilled below. A wheel's owner comes from OwnerOf and so is in the world, which
            // means its list was cleared here first.
            record->wheels.clear();
            bodyOrder.push_back(record.get());
        }
    }
    std::stable_sort(bodyOrder.begin(), bodyOrder.end(),
                     [](const BodyRecord* a, const BodyRecord* b) { return a->depth < b->depth; });
    for (auto& record : wheels) {
        if (record->owner != nullptr) {
            record->owner->wheels.push_back(record.get());
        }
    }
    for (auto& record : colliders) {
        // A collider enabled while its owner changed must land in the right compound.
        if (record->placement == Placement::CompoundChild && record->owner != nullptr &&
            std::find(record->owner->children.begin(), record->owner->children.end(),
                      record.get()) == record->owner->children.end()) {
            record->owner->compoundDirty = true;
        }
    }
}

// Damping is worked out for the step length in lastDt, so it has to be applied again when that
// length changes.
void World::ApplySettings(BodyRecord& record) {
    record.settingsDirty = false;
    const Rigidbody& body = *record.body;
    btRigidBody& rb = *record.rb;
    rb.setGravity(body.m_useGravity && !record.kinematicInWorld ? gravity : btVector3(0, 0, 0));
    // v /= 1 + drag * dt per step, in Bullet's (1 - d)^dt form.
    auto damping = [&](float drag) {
        if (drag <= 0.0f) {
            return 0.0f;
        }
        // With drag 2 and a step of 0.02, perStep is 1 / 1.04 = 0.9615 and the damping is 1 -
        // 0.9615^50, about 0.859. Bullet then scales by 0.141^0.02, which is 0.9615 again, so a
        // speed of 10 drops to about 9.62.
        const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * lastDt);
        return static_cast<float>(std::clamp(1.0 - std::pow(perStep, 1.0 / lastDt), 0.0, 1.0));
    };
    rb.setDamping(damping(body.m_drag), damping(body.m_angularDrag));
    rb.setSleepingThresholds(0.08f, 0.1f);
    record.compoundDirty = true; // mass and inertia follow the settings
}

} // namespace Engine::PhysicsDetail
