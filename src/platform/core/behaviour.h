#pragma once
// Behaviours: components with game logic. Beyond the component hooks they start timed routines
// and delayed calls, directly or by a name registered per behaviour.

#include "platform/core/component.h"
#include "platform/core/routine.h"

#include <functional>
#include <map>
#include <string>

namespace Engine {

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = default;
    ~Behaviour() override;

    // Runs the routine's first step inside this call.
    RoutineHandle StartRoutine(Routine routine);
    RoutineHandle StartRoutine(const std::string& name);
    void StopRoutine(RoutineHandle handle);
    void StopRoutine(const std::string& name);
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Delayed calls of a registered method, in seconds of scaled time.
    void Invoke(const std::string& name, float delaySeconds);
    void InvokeRepeating(const std::string& name, float delaySeconds, float repeatSeconds);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

protected:
    template <class Derived>
    void RegisterRoutine(const std::string& name, Routine (Derived::*fn)()) {
        m_routines[name] = [fn](Behaviour& self) { return (static_cast<Derived&>(self).*fn)(); };
    }
    template <class Derived> void RegisterMethod(const std::string& name, void (Derived::*fn)()) {
        m_methods[name] = [fn](Behaviour& self) { (static_cast<Derived&>(self).*fn)(); };
    }

private:
    friend class Runtime;
    bool CallMethod(const std::string& name);

    // Bound at call time, so a cloned behaviour calls its own members.
    std::map<std::string, std::function<Routine(Behaviour&)>> m_routines;
    std::map<std::string, std::function<void(Behaviour&)>> m_methods;
};

} // namespace Engine
