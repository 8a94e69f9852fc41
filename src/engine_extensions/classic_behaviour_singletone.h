#pragma once
// Base of the behaviours a scene needs exactly one of, reached through GetInstance() instead of a
// reference set in the scene. Each deriving T has its own registered instance and its own flag.
// `Base` is the behaviour T derives through (an interface other libraries know T by).

#include "platform/core/behaviour.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/run_statics.h"

namespace Brimvale::Core::EngineExtensions {

template <class T, class Base = Engine::Behaviour> class ClassicBehaviourSingletone : public Base {
public:
    // The registered instance; creates one on demand until any instance was destroyed. The result
    // may be absent (once a scene was torn down): callers test it.
    static Engine::Ref<T> GetInstance() {
        ClearedEachRun();
        if (s_instance.IsAbsent() && !m_isSceneEnded) {
            CreateAndSetNewInstance();
        }
        return s_instance;
    }

    // A new process starts with no instance and the flag clear; tests that share one process
    // start over with this.
    static void ResetForNewProcess() {
        s_instance.Reset();
        m_isSceneEnded = false;
    }

protected:
    ClassicBehaviourSingletone() = default;

    // Registers the caller unless a present instance is registered already; an extra instance
    // is left alone and simply never becomes the instance.
    void TrySetNewInstance() {
        ClearedEachRun();
        if (s_instance.IsPresent()) {
            return;
        }
        s_instance = Engine::Ref<T>(static_cast<T*>(this));
    }

    // Deriving classes that replace this call it first.
    void OnEnable() override { TrySetNewInstance(); }

private:
    // From the first use on, each new runtime starts this T over (platform/core/run_statics.h).
    static void ClearedEachRun() {
        [[maybe_unused]] static const bool registered =
            Engine::RunStatics::Register(&ResetForNewProcess);
    }

    static void CreateAndSetNewInstance() {
        Engine::GameObject& holder = Engine::GameObject::Create("SingletoneInstance");
        T& added = holder.AddComponent<T>(); // registers itself in its enable hook
        s_instance = Engine::Ref<T>(&added);
    }

    // Any destruction ends on-demand creation for the rest of the process; the registered
    // reference turns absent by the destruction itself.
    void OnDestroy() override { m_isSceneEnded = true; }

    static inline Engine::Ref<T> s_instance;
    static inline bool m_isSceneEnded = false;
};

} // namespace Brimvale::Core::EngineExtensions
