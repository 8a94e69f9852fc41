/*
 * Carries a component's enabled flag and passes real changes of state on to the Runtime. The name
 * and tag calls read through the owning object, so they need the component to be attached first.
 */
#include "platform/core/component.h"

#include "platform/core/game_object.h"
#include "platform/core/runtime.h"

namespace Engine {

// The owner, transform and lifecycle flags keep their defaults, so a copy starts unattached and
// not yet awake.
Component::Component(const Component& other)
    : Trackable(other), m_enabled(other.m_enabled), m_frameHooks(other.m_frameHooks) {}

Component::~Component() = default;

const std::string& Component::name() const {
    return m_gameObject->name();
}
const std::string& Component::tag() const {
    return m_gameObject->tag();
}
bool Component::CompareTag(const std::string& tag) const {
    return m_gameObject->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || IsDestroyed()) {
        m_enabled = enabled;
        return;
    }
    m_enabled = enabled;
    // Before Awake, or on an inactive object, only the flag is stored.
    if (m_gameObject == nullptr || !m_awoken || !m_gameObject->activeInHierarchy()) {
        return;
    }
    if (enabled) {
        Runtime::Current().ComponentEnabled(*this);
    } else {
        Runtime::Current().ComponentDisabled(*this);
    }
}

} // namespace Engine
