// Triggers: the pairs that touch after a step, queued, then told to both objects.

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_math.h"

#include <algorithm>
#include <cmath>

namespace Engine::PhysicsDetail {

// Bullet reports a compound's child as partId -1 with the child's index, and a mesh triangle as
// partId 0 or more with the triangle's index. With children {box, mesh}, (-1, 0) gives the box and
// (0, 37) the mesh. This relies on children being in the compound's order.
ColliderRecord* World::ColliderOfChild(const BodyRecord& body, int partId, int index) const {
    if (body.children.empty()) {
        return nullptr;
    }
    if (body.children.size() == 1) {
        return body.children.front();
    }
    if (partId < 0 && index >= 0 && index < static_cast<int>(body.children.size())) {
        return body.children[static_cast<size_t>(index)];
    }
    // A triangle of a mesh part: the first mesh part stands for it.
    for (ColliderRecord* child : body.children) {
        if (dynamic_cast<MeshCollider*>(child->collider) != nullptr) {
            return child;
        }
    }
    return body.children.front();
}

ColliderRecord* World::ColliderOf(const btCollisionObject* object, int partId, int index) const {
    const auto* tag = object ? static_cast<const ObjectTag*>(object->getUserPointer()) : nullptr;
    if (tag == nullptr) {
        return nullptr;
    }
    if (tag->kind == ObjectKind::Body) {
        return ColliderOfChild(*tag->body, partId, index);
    }
    return tag->collider;
}

ColliderRecord* World::ColliderOfWrapper(const btCollisionObjectWrapper* wrapper) const {
    const auto* tag =
        static_cast<const ObjectTag*>(wrapper->getCollisionObject()->getUserPointer());
    if (tag == nullptr) {
        return nullptr;
    }
    if (tag->kind != ObjectKind::Body) {
        return tag->collider;
    }
    const btCollisionShape* compound = tag->body->compound.get();
    const btCollisionObjectWrapper* at = wrapper;
    // For a triangle in a mesh part the chain runs triangle, mesh, compound. The climb stops at
    // the wrapper just below the compound, whose m_index is the child index.
    while (at->m_parent != nullptr && at->m_parent->getCollisionShape() != compound) {
        at = at->m_parent;
    }
    if (at->m_parent != nullptr) {
        return ColliderOfChild(*tag->body, -1, at->m_index);
    }
    return ColliderOfChild(*tag->body, 0, -1);
}

// Reads the contacts left by the step and queues an event for a pair that was not touching last
// time. Pairs that have parted drop out of touching, so they can raise an event again when they
// next meet.
void World::GatherTriggers() {
    std::set<TriggerPair> now;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const auto* tag0 = static_cast<const ObjectTag*>(manifold->getBody0()->getUserPointer());
        const auto* tag1 = static_cast<const ObjectTag*>(manifold->getBody1()->getUserPointer());
        if (tag0 == nullptr || tag1 == nullptr ||
            (tag0->kind != ObjectKind::Trigger && tag1->kind != ObjectKind::Trigger)) {
            continue;
        }
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            // Bullet also keeps points where the shapes are near but still apart; a positive
            // distance is that gap.
            if (point.getDistance() > 0.0f) {
                continue;
            }
            const ColliderRecord* a =
                ColliderOf(manifold->getBody0(), point.m_partId0, point.m_index0);
            const ColliderRecord* b =
                ColliderOf(manifold->getBody1(), point.m_partId1, point.m_index1);
            if (a == nullptr || b == nullptr || a == b || a->collider == nullptr ||
                b->collider == nullptr) {
                continue;
            }
            // The smaller id goes first, so contacts 7-3 and 3-7 both become {3, 7} and the set
            // keeps one.
            now.insert(TriggerPair{std::min(a->id, b->id), std::max(a->id, b->id)});
        }
    }
    for (const TriggerPair& pair : now) {
        if (touching.count(pair) != 0) {
            continue;
        }
        TriggerEvent event;
        for (const auto& record : colliders) {
            if (record->id == pair.a && record->collider != nullptr) {
                event.a = Ref<Collider>(record->collider);
            } else if (record->id == pair.b && record->collider != nullptr) {
                event.b = Ref<Collider>(record->collider);
            }
        }
        // A pair with a collider already gone is dropped, and as it still enters touching below,
        // it is not retried while the contact lasts.
        if (event.a && event.b) {
            pendingEnters.push_back(std::move(event));
        }
    }
    touching = std::move(now);
}

namespace {
// Every live component of an active object hears it (behaviours disabled by game code too, so a
// contact can enable them).
void TellObject(const Ref<Collider>& self, const Ref<Collider>& other) {
    if (self.IsAbsent() || other.IsAbsent()) {
        return;
    }
    GameObject& object = self->gameObject();
    if (object.IsDestroyed() || !object.activeInHierarchy()) {
        return;
    }
    std::vector<Ref<Component>> listeners;
    // Copied first because OnTriggerEnter may add or remove components, which would upset a loop
    // over the object's own list.
    for (const auto& component : object.components()) {
        listeners.emplace_back(component.get());
    }
    for (const Ref<Component>& listener : listeners) {
        // Checked before each call, since an earlier listener may have destroyed a component or
        // switched the object off.
        if (listener.IsPresent() && other.IsPresent() && object.activeInHierarchy()) {
            listener->OnTriggerEnter(*other);
        }
    }
}
} // namespace

// Swapping the queue out first leaves events queued by a handler for the next call and keeps this
// loop's list unchanged. If the first handler destroys either collider, TellObject returns early
// for the second object.
void World::DeliverTriggers() {
    std::vector<TriggerEvent> events;
    events.swap(pendingEnters);
    for (const TriggerEvent& event : events) {
        TellObject(event.a, event.b);
        TellObject(event.b, event.a);
    }
}

} // namespace Engine::PhysicsDetail
