/*
 * Forwards routine and delayed-call requests to the current Runtime, passing this behaviour along
 * as their owner. Routines and methods started by name are looked up in the behaviour's own maps,
 * which must be filled by registration beforehand. An unknown name is logged and nothing runs.
 */
#include "platform/core/behaviour.h"

#include "platform/core/log.h"
#include "platform/core/runtime.h"

namespace Engine {

Behaviour::~Behaviour() = default;

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return Runtime::Current().StartRoutine(*this, std::move(routine), "");
}

RoutineHandle Behaviour::StartRoutine(const std::string& name) {
    auto found = m_routines.find(name);
    if (found == m_routines.end()) {
        Log::Error("No routine named " + name);
        return {};
    }
    // The stored function builds a fresh routine bound to this object. The name goes along with it
    // so that StopRoutine(name) has something to match; routines started directly carry an empty
    // one.
    return Runtime::Current().StartRoutine(*this, found->second(*this), name);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    Runtime::Current().StopRoutine(*this, handle);
}
void Behaviour::StopRoutine(const std::string& name) {
    Runtime::Current().StopRoutines(*this, &name);
}
bool Behaviour::IsRoutineRunning(RoutineHandle handle) const {
    return Runtime::Current().IsRoutineRunning(handle);
}

void Behaviour::Invoke(const std::string& name, float delaySeconds) {
    // The zero repeat interval is what tells a single call from InvokeRepeating.
    Runtime::Current().Invoke(*this, name, delaySeconds, 0.0f);
}
void Behaviour::InvokeRepeating(const std::string& name, float delaySeconds, float repeatSeconds) {
    Runtime::Current().Invoke(*this, name, delaySeconds, repeatSeconds);
}
void Behaviour::CancelInvoke(const std::string& name) {
    Runtime::Current().CancelInvoke(*this, &name);
}
void Behaviour::CancelInvoke() {
    Runtime::Current().CancelInvoke(*this, nullptr);
}
bool Behaviour::IsInvoking(const std::string& name) const {
    return Runtime::Current().IsInvoking(*this, name);
}

bool Behaviour::CallMethod(const std::string& name) {
    // Invoke passes its name on without looking it up; the lookup happens here, at call time.
    auto found = m_methods.find(name);
    if (found == m_methods.end()) {
        Log::Error("No method named " + name);
        return false;
    }
    found->second(*this);
    return true;
}

} // namespace Engine
