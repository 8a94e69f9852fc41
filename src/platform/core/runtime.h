#pragma once
// The runtime runs frames. One frame, in this order:
//   1. systems read input
//   2. start hooks of components that have not started (before their first frame)
//   3. fixed steps of 0.02 s of scaled time while the accumulator allows (at most a capped frame):
//      physics-step hooks, then each system's PhysicsStep and AfterPhysicsStep (contacts)
//   4. every-frame hooks; then routines waiting for the next frame, seconds or a condition;
//      then delayed calls that are due
//   5. systems' LateFrame (tweens) and Render; routines waiting for the end of the frame
//   6. systems' SafePoint, then a requested scene load
// Exactly one runtime exists while the game (or a test) runs; the static facades reach it.

#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Behaviour;
class Component;
class GameObject;
class System;

struct SceneEntry {
    std::string name;
    int buildIndex;
    SceneBuilder build;
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Unloads every scene, persistent objects included; the destructor does it too.
    void Shutdown();

    static Runtime& Current();
    static bool Exists();

    // Registration order is build order; the index must be the next free one.
    void RegisterScene(std::string name, int buildIndex, SceneBuilder build);
    const std::vector<SceneEntry>& scenes() const { return m_sceneEntries; }
    // Loads now (outside a frame): the app's first scene, or a test's.
    bool LoadSceneNow(const std::string& name);
    bool LoadSceneNow(int buildIndex);

    // Systems are not owned; they stay registered until removed.
    void AddSystem(System& system);
    void RemoveSystem(System& system);

    // One frame of `unscaledSeconds` of real time.
    void Frame(double unscaledSeconds);

    Scene& activeScene() { return *m_active; }
    Scene& persistentScene() { return *m_persistent; }
    std::int64_t fixedStepCount() const { return m_fixedSteps; }
    bool InFixedStep() const { return m_inFixedStep; }

    // While held (scene builds, template instantiation), added components wait for their
    // creation and enable hooks; Release runs them object by object in creation order.
    void HoldHooks();
    void ReleaseHooks(bool validate);

    // Requests, carried out at the safe point.
    void RequestLoad(int buildIndex, std::shared_ptr<AsyncOperation> async);
    int BuildIndexOf(const std::string& name) const;

    // For the engine's own parts.
    void ComponentAttached(Component& component);
    void ObjectCreated(GameObject& object);
    void Activated(GameObject& object);   // became active in the hierarchy
    void Deactivated(GameObject& object); // stopped being active in the hierarchy
    void ComponentEnabled(Component& component);
    void ComponentDisabled(Component& component);
    void ComponentDestroyed(Component& component); // its routines and delayed calls end
    void DestroyLater(GameObject& object, float delaySeconds);

    RoutineHandle StartRoutine(Behaviour& owner, Routine routine, const std::string& name);
    void StopRoutine(const Behaviour& owner, RoutineHandle handle);
    void StopRoutines(const Behaviour& owner, const std::string* name);
    bool IsRoutineRunning(RoutineHandle handle) const;
    void Invoke(Behaviour& owner, const std::string& name, float delay, float repeat);
    void CancelInvoke(const Behaviour& owner, const std::string* name);
    bool IsInvoking(const Behaviour& owner, const std::string& name) const;

    // Clock state, read through Engine::Time.
    struct Clock {
        double time = 0.0;
        double unscaledTime = 0.0;
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        float timeScale = 1.0f;
        double sceneLoadTime = 0.0;
        std::int64_t frameCount = 0;
        double accumulator = 0.0;
    };
    Clock& clock() { return m_clock; }

private:
    struct RoutineSlot;
    struct DelayedCall;

    void AwakeAndEnable(GameObject& object);
    void RunPendingStarts();
    void FixedStep();
    void RunUpdates();
    void ResumeRoutines(bool endOfFrame);
    void RunDelayedCalls();
    void SafePoint();
    void UnloadScene(Scene& scene);
    void LoadScene(const SceneEntry& entry);
    void KillRoutinesOf(const Component* owner);
    // Every system registered when the call starts, even if one comes or goes meanwhile.
    template <class Call> void ForEachSystem(const Call& call) {
        const SystemList systems = m_systems;
        for (System* system : *systems) {
            call(*system);
        }
    }
    void Compact();

    std::vector<SceneEntry> m_sceneEntries;
    std::unique_ptr<Scene> m_persistent;
    std::unique_ptr<Scene> m_active;
    // Replaced, never changed, when a system comes or goes: a loop over the systems holds the
    // list it started with, without a copy each frame.
    using SystemList = std::shared_ptr<const std::vector<System*>>;
    SystemList m_systems = std::make_shared<const std::vector<System*>>();

    std::vector<Component*> m_behaviours; // awake components with frame hooks, in awake order
    std::vector<Component*> m_pendingStart;
    int m_holdDepth = 0;
    std::vector<Ref<GameObject>> m_held; // objects created or touched while hooks are held

    std::vector<std::unique_ptr<RoutineSlot>> m_routines;
    std::uint64_t m_lastRoutineId = 0;
    std::vector<DelayedCall> m_delayedCalls;
    struct PendingDestroy;
    std::vector<std::unique_ptr<PendingDestroy>> m_pendingDestroys;

    long long m_sceneLoads = 0;
    int m_requestedLoad = -1;
    bool m_requestImmediate = false; // else only asynchronous requests: a later frame
    std::vector<std::shared_ptr<AsyncOperation>> m_asyncWaiting;
    std::int64_t m_requestFrame = 0;

    Clock m_clock;
    std::int64_t m_fixedSteps = 0;
    bool m_inFixedStep = false;
    bool m_unloading = false;
};

} // namespace Engine
