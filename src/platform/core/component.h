#pragma once
// Components and their lifecycle hooks.
//
// Hook order for a component, and what exists when each runs:
//   Awake        - once, when the component first exists on an active object. In a scene being
//                  loaded, every object of the scene already exists, but later objects have not
//                  had their own Awake yet (objects are set up one by one in creation order).
//                  A component added while the game runs gets Awake inside the add call.
//   OnEnable     - right after Awake when enabled and active, and whenever it becomes enabled and
//                  active again.
//   Start        - once, before the component's first Update or FixedUpdate, at the start of the
//                  frame after it was enabled. Every Awake of its scene has run by then.
//   FixedUpdate  - every physics step (0.02 s of scaled time), while enabled and active.
//   Update       - every frame, while enabled and active.
//   OnTriggerEnter(other) - after a physics step, when a trigger contact between this object's
//                  collider (or `other`) began; `other` is the collider on the other object.
//   OnDisable    - when it stops being enabled and active, including just before destruction.
//   OnDestroy    - once, when destroyed (by Destroy or by its scene's unload). After it the
//                  component tests absent, is found by no find and gets no further hooks.
//   OnValidate   - run by scene builders after they set configured values, as an editor would.

#include "platform/core/ref.h"

#include <concepts>
#include <memory>
#include <string>

namespace Engine {

class GameObject;
class Transform;
class Collider;

class Component : public Trackable {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const { return *m_transform; }
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    // Components that can be enabled (behaviours, colliders, renderers) answer true here.
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, not destroyed.
    bool isActiveAndEnabled() const { return m_enabled && m_objectActive && !IsDestroyed(); }

    // Copy for cloning a live object; components that cannot be cloned return nullptr.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDestroy() {}
    virtual void OnValidate() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Runtime;
    friend void Destroy(GameObject&);
    friend void Destroy(Component&);

    GameObject* m_gameObject = nullptr;
    Transform* m_transform = nullptr; // the object's, kept here as every step reads it
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_startQueued = false;
    bool m_enableHookActive = false; // OnEnable ran and OnDisable has not yet
    // The object's active-in-hierarchy flag, copied here by the object whenever it changes:
    // every hook of every step asks. A destroyed object's components are destroyed with it.
    bool m_objectActive = false;
    // Whether the class declares Update or FixedUpdate (set by AddComponent, kept by clones):
    // the runtime's per-step lists leave out components whose hooks would do nothing.
    bool m_frameHooks = true;
};

// Whether T or a base below Component declares its own Update or FixedUpdate (one declared
// private counts too: it cannot be named from here).
template <class T>
concept InheritsFrameHooks = requires {
    { &T::Update } -> std::same_as<void (Component::*)()>;
    { &T::FixedUpdate } -> std::same_as<void (Component::*)()>;
};
template <class T> constexpr bool DeclaresFrameHooks() {
    return !InheritsFrameHooks<T>;
}

// Gives a component the Clone that copies it member by member.
template <class Derived, class Base = Component> class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace Engine
