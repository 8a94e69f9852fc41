/*
 * Drives the game frame by frame: Frame advances the clock, then runs starts, fixed steps,
 * updates, routines, delayed calls and rendering in a fixed order. Hooks may add or destroy things
 * while the lists are being walked, so the loops go by index and removal is mostly a mark, swept
 * later by Compact. Awake and OnEnable go through AwakeAndEnable, which HoldHooks can postpone
 * until a whole tree or scene is built. Requested scene loads wait for the safe point at the end
 * of the frame. One runtime exists at a time, and Current finds it.
 */
#include "platform/core/runtime.h"

#include "platform/core/behaviour.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/run_statics.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

#include <algorithm>
#include <cstdlib>

namespace Engine {

// Slots live on the heap, so a reference to one survives growth of the routine list while a step
// runs.
struct Runtime::RoutineSlot {
    std::uint64_t id = 0;
    const Behaviour* owner = nullptr;
    // Tells whether the owner was destroyed without touching the owner, whose memory may already
    // be gone.
    std::shared_ptr<Life> ownerLife;
    std::string name;
    Routine::Handle handle;
    bool running = false; // inside its own step: never destroyed from there
    bool dead = false;
};

// Held by value, so references into the list break when a called method adds another call.
struct Runtime::DelayedCall {
    Behaviour* owner = nullptr;
    std::shared_ptr<Life> ownerLife;
    std::string name;
    double due = 0.0;
    // Zero means the call runs once.
    float repeat = 0.0f;
    std::int64_t frame = 0;
    bool cancelled = false;
};

struct Runtime::PendingDestroy {
    Ref<GameObject> target;
    double due = 0.0;
};

namespace {
Runtime* s_current = nullptr;

// Parents come before children; an inactive object cuts off its whole subtree.
void CollectActive(GameObject& object, std::vector<GameObject*>& out) {
    if (!object.activeInHierarchy()) {
        return;
    }
    out.push_back(&object);
    for (Transform* child : object.transform().children()) {
        CollectActive(child->gameObject(), out);
    }
}

void CollectAll(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().children()) {
        CollectAll(child->gameObject(), out);
    }
}
} // namespace

Runtime::Runtime()
    : m_persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      m_active(std::make_unique<Scene>("Untitled", -1)) {
    if (s_current != nullptr) {
        Log::Error("Only one runtime may exist at a time");
        std::abort();
    }
    // Set before the resets, so a reset function can already reach Current.
    s_current = this;
    RunStatics::ResetAll();
}

Runtime::~Runtime() {
    // Must come before the pointer is cleared: hooks run by the unload may call Current, which
    // aborts without a runtime.
    Shutdown();
    s_current = nullptr;
}

void Runtime::Shutdown() {
    // The active scene goes first, so its objects can still reach persistent ones in their last
    // hooks.
    UnloadScene(*m_active);
    UnloadScene(*m_persistent);
}

Runtime& Runtime::Current() {
    if (s_current == nullptr) {
        Log::Error("The engine was used before a runtime was created");
        std::abort();
    }
    return *s_current;
}

bool Runtime::Exists() {
    return s_current != nullptr;
}

void Runtime::RegisterScene(std::string name, int buildIndex, SceneBuilder build) {
    // Indices must arrive as 0, 1, 2 and so on, because a build index is later used directly as a
    // position in this list.
    if (buildIndex != static_cast<int>(m_sceneEntries.size())) {
        Log::Error("Scene " + name + " registered out of build order");
        return;
    }
    m_sceneEntries.push_back({std::move(name), buildIndex, std::move(build)});
}

int Runtime::BuildIndexOf(const std::string& name) const {
    for (const SceneEntry& entry : m_sceneEntries) {
        if (entry.name == name) {
            return entry.buildIndex;
        }
    }
    return -1;
}

bool Runtime::LoadSceneNow(const std::string& name) {
    return LoadSceneNow(BuildIndexOf(name));
}

bool Runtime::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_sceneEntries.size())) {
        Log::Error("No scene with build index " + std::to_string(buildIndex));
        return false;
    }
    // Loads inside this call, whereas RequestLoad leaves the work to the safe point.
    LoadScene(m_sceneEntries[static_cast<size_t>(buildIndex)]);
    return true;
}

void Runtime::RequestLoad(int buildIndex, std::shared_ptr<AsyncOperation> async) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_sceneEntries.size())) {
        Log::Error("Scene couldn't be loaded: no scene with build index " +
                   std::to_string(buildIndex));
        return;
    }
    // A newer request replaces the scene of one still waiting.
    m_requestedLoad = buildIndex;
    m_requestFrame = m_clock.frameCount;
    if (async) {
        m_asyncWaiting.push_back(std::move(async));
    } else {
        m_requestImmediate = true;
    }
}

void Runtime::AddSystem(System& system) {
    // Changes a copy and swaps it in, so a loop that holds the old shared list is not disturbed.
    auto systems = std::make_shared<std::vector<System*>>(*m_systems);
    systems->push_back(&system);
    m_systems = std::move(systems);
}
void Runtime::RemoveSystem(System& system) {
    auto systems = std::make_shared<std::vector<System*>>(*m_systems);
    std::erase(*systems, &system);
    m_systems = std::move(systems);
}

// ---------------------------------------------------------------------------------------------
// The frame

void Runtime::Frame(double unscaledSeconds) {
    const double real = std::max(0.0, unscaledSeconds);
    m_clock.unscaledDeltaTime = static_cast<float>(real);
    m_clock.unscaledTime += real;
    // The cap applies before the time scale: at scale 0.5, an uncapped frame of 0.02 seconds
    // advances scaled time by 0.01. Unscaled time is not capped.
    const double scaled = std::min(real, double{Time::kMaximumDeltaTime}) * m_clock.timeScale;
    m_clock.deltaTime = static_cast<float>(scaled);
    m_clock.time += scaled;
    ++m_clock.frameCount;

    // 1. Input.
    ForEachSystem([&](System& system) { system.ReadInput(m_clock.unscaledTime); });
    // 2. Start hooks before a behaviour's first frame.
    RunPendingStarts();
    // 3. Fixed steps.
    m_clock.accumulator += scaled;
    constexpr double kSlack = 1e-6; // a frame of exactly one step must not fall short by rounding
    // Time left over carries to the next frame: an accumulator worth two and a half steps runs two
    // and keeps half. A short frame may run none.
    while (m_clock.accumulator + kSlack >= Time::kFixedDeltaTime) {
        m_clock.accumulator -= Time::kFixedDeltaTime;
        FixedStep();
    }
    // The slack can let a step run slightly early and leave a tiny negative rest.
    m_clock.accumulator = std::max(0.0, m_clock.accumulator);
    // 4. Every-frame hooks, then routines and delayed calls.
    RunPendingStarts();
    RunUpdates();
    ResumeRoutines(false);
    RunDelayedCalls();
    // 5. Tweens, render, end of frame.
    ForEachSystem([&](System& system) { system.LateFrame(m_clock.deltaTime); });
    ForEachSystem([&](System& system) { system.Render(); });
    ResumeRoutines(true);
    // 6. Safe point.
    SafePoint();
    ForEachSystem([&](System& system) { system.EndFrame(); });
}

void Runtime::RunPendingStarts() {
    std::vector<Component*> pending;
    // Taking the list first lets Start hooks queue more components without upsetting this loop;
    // those start at the next call, not in this one.
    pending.swap(m_pendingStart);
    for (Component* component : pending) {
        if (component->IsDestroyed() || component->m_started) {
            continue;
        }
        if (!component->isActiveAndEnabled()) {
            // m_startQueued stays true here, which keeps ComponentEnabled from queueing the
            // component a second time.
            m_pendingStart.push_back(component); // starts once it is enabled again
            continue;
        }
        component->m_started = true;
        component->m_startQueued = false;
        component->Start();
    }
}

void Runtime::FixedStep() {
    m_inFixedStep = true;
    RunPendingStarts();
    // The count is taken once, so behaviours woken during this step join at the next one. Indexing
    // stays valid when the list reallocates.
    const size_t count = m_behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = m_behaviours[i];
        if (component->m_started && component->isActiveAndEnabled()) {
            component->FixedUpdate();
        }
    }
    ForEachSystem([&](System& system) { system.PhysicsStep(Time::kFixedDeltaTime); });
    ForEachSystem([&](System& system) { system.AfterPhysicsStep(); });
    ++m_fixedSteps;
    m_inFixedStep = false;
}

void Runtime::RunUpdates() {
    const size_t count = m_behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Component* component = m_behaviours[i];
        if (component->m_started && component->isActiveAndEnabled()) {
            component->Update();
        }
    }
}

void Runtime::SafePoint() {
    ForEachSystem([&](System& system) { system.SafePoint(); });
    // Sweeps before a load and also in frames without one, so dead entries do not pile up.
    Compact();
    if (m_requestedLoad < 0) {
        return;
    }
    // An asynchronous request made in frame 10 is passed over at that frame's safe point and loads
    // in frame 11.
    if (!m_requestImmediate && m_clock.frameCount <= m_requestFrame) {
        return; // asynchronous loads finish at a later frame
    }
    const int index = m_requestedLoad;
    // Cleared before loading, so a request made by the new scene's hooks stays for a later safe
    // point.
    m_requestedLoad = -1;
    m_requestImmediate = false;
    LoadScene(m_sceneEntries[static_cast<size_t>(index)]);
    for (auto& operation : m_asyncWaiting) {
        operation->m_done = true;
    }
    m_asyncWaiting.clear();
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Runtime::LoadScene(const SceneEntry& entry) {
    // The old scene is still the active one while its objects run their last hooks.
    UnloadScene(*m_active);
    // Destroyed persistent objects have no scene unload of their own; they go with every load.
    m_persistent->m_destroyedObjects.clear();
    m_persistent->m_destroyedComponents.clear();
    m_active = std::make_unique<Scene>(entry.name, entry.buildIndex);
    m_active->m_loadNumber = ++m_sceneLoads;
    m_clock.sceneLoadTime = m_clock.time;
    // With hooks held, the scene's objects all exist before the first Awake runs, so an Awake can
    // look up others built after its own.
    HoldHooks();
    entry.build();
    ReleaseHooks(true);
}

void Runtime::UnloadScene(Scene& scene) {
    m_unloading = true;
    for (GameObject* root : scene.GetRootGameObjects()) {
        Destroy(*root);
    }
    // An object moved under one already destroyed is no root, yet it goes with its scene: freed
    // below, it must leave the runtime's lists first.
    std::vector<GameObject*> left;
    // The pointers are copied first, so Destroy can change the scene's list during the second
    // loop. They stay readable because memory is released further down.
    for (const auto& object : scene.m_objects) {
        left.push_back(object.get());
    }
    for (GameObject* object : left) {
        Destroy(*object);
    }
    // Systems hear of the unload while the scene's memory is still readable.
    ForEachSystem([&](System& system) { system.SceneUnloaded(scene); });
    // Must precede the release below, because it reads the destroyed flag through raw component
    // pointers.
    Compact();
    scene.m_loaded = false;
    // Free now: nothing of the scene is referenced from the runtime's lists any more.
    scene.m_destroyedComponents.clear();
    scene.m_destroyedObjects.clear();
    scene.m_objects.clear();
    m_unloading = false;
}

// ---------------------------------------------------------------------------------------------
// Hooks

void Runtime::HoldHooks() {
    // Holds nest: an Instantiate inside a scene's build leaves its hooks waiting until the scene's
    // own release.
    ++m_holdDepth;
}

// Only the outermost release does the work, and its validate argument decides for everything held;
// a release without a hold is ignored.
void Runtime::ReleaseHooks(bool validate) {
    if (m_holdDepth == 0 || --m_holdDepth > 0) {
        return;
    }
    std::vector<Ref<GameObject>> held;
    // The list is emptied before hooks run, so a hook that holds and releases again starts with a
    // list of its own.
    held.swap(m_held);
    if (validate) {
        for (const Ref<GameObject>& object : held) {
            if (object.IsAbsent()) {
                continue;
            }
            // Size is read anew each round because OnValidate may add components. Inactive objects
            // are validated too, and this pass finishes before the first Awake below.
            for (size_t i = 0; i < object->components().size(); ++i) {
                Component& component = *object->components()[i];
                if (&component != &object->transform()) {
                    component.OnValidate();
                }
            }
        }
    }
    for (const Ref<GameObject>& object : held) {
        // Inactive objects are dropped here; they wake when Activated reaches them.
        if (object.IsPresent() && object->activeInHierarchy()) {
            AwakeAndEnable(*object);
        }
    }
}

void Runtime::ObjectCreated(GameObject& object) {
    if (m_holdDepth > 0) {
        m_held.emplace_back(object);
    }
}

void Runtime::ComponentAttached(Component& component) {
    GameObject& object = component.gameObject();
    if (m_holdDepth > 0) {
        // An object that existed before the hold is not in the list yet; one created during it is,
        // and must not be listed twice.
        if (std::find(m_held.begin(), m_held.end(), &object) == m_held.end()) {
            m_held.emplace_back(object);
        }
        return;
    }
    if (object.activeInHierarchy()) {
        AwakeAndEnable(object);
    }
}

// Can be called repeatedly on an object: the flags on each component let through just the hooks
// still owed. Each component gets Awake and then OnEnable before the next one is looked at.
void Runtime::AwakeAndEnable(GameObject& object) {
    for (size_t i = 0; i < object.m_components.size(); ++i) {
        Component* component = object.m_components[i].get();
        if (component == &object.transform() || component->IsDestroyed()) {
            continue;
        }
        if (!object.activeInHierarchy()) {
            return; // an earlier hook deactivated the object
        }
        if (!component->m_awoken) {
            // Set before the hook, so an Awake that adds a component and so re-enters this method
            // does not run twice.
            component->m_awoken = true;
            if (component->m_frameHooks) {
                m_behaviours.push_back(component);
            }
            component->Awake();
        }
        // A disabled component still gets its Awake but not OnEnable. The conditions are read
        // after Awake, which may have changed them.
        if (component->m_enabled && !component->m_enableHookActive && !component->IsDestroyed() &&
            object.activeInHierarchy()) {
            ComponentEnabled(*component);
        }
    }
}

void Runtime::Activated(GameObject& object) {
    if (m_holdDepth > 0) {
        std::vector<GameObject*> all;
        // Takes inactive members as well, since they may become active before the release, where
        // activity is tested again.
        CollectAll(object, all);
        for (GameObject* member : all) {
            if (std::find(m_held.begin(), m_held.end(), member) == m_held.end()) {
                m_held.emplace_back(*member);
            }
        }
        return;
    }
    std::vector<GameObject*> active;
    // Collected before hooks run; a member that an earlier hook deactivates is turned away by
    // AwakeAndEnable.
    CollectActive(object, active);
    for (GameObject* member : active) {
        AwakeAndEnable(*member);
    }
}

void Runtime::Deactivated(GameObject& object) {
    std::vector<GameObject*> all;
    // CollectActive would stop at an inactive object, so the whole subtree is walked and the hook
    // flag picks who gets OnDisable.
    CollectAll(object, all);
    for (GameObject* member : all) {
        for (size_t i = 0; i < member->m_components.size(); ++i) {
            Component* component = member->m_components[i].get();
            if (component->m_enableHookActive) {
                ComponentDisabled(*component);
            }
            // Ends routines for good rather than pausing them. Delayed calls are left alone and
            // still run on an inactive object.
            KillRoutinesOf(component);
        }
    }
}

void Runtime::ComponentEnabled(Component& component) {
    if (m_holdDepth > 0) {
        ComponentAttached(component);
        return;
    }
    if (!component.m_awoken) {
        // This comes back here with m_awoken set if the component is enabled and its object
        // active.
        AwakeAndEnable(component.gameObject());
        return;
    }
    if (component.m_enableHookActive) {
        return;
    }
    // Set before OnEnable, so a component that disables itself in that hook still gets its
    // OnDisable.
    component.m_enableHookActive = true;
    if (!component.m_started && !component.m_startQueued) {
        component.m_startQueued = true;
        m_pendingStart.push_back(&component);
    }
    component.OnEnable();
}

void Runtime::ComponentDisabled(Component& component) {
    if (!component.m_enableHookActive) {
        return;
    }
    // Routines go on when just the component is disabled; they depend on the object being active.
    component.m_enableHookActive = false;
    component.OnDisable();
}

void Runtime::ComponentDestroyed(Component& component) {
    // Routines and calls are only marked, because one of them may be running right now; Compact
    // removes them.
    KillRoutinesOf(&component);
    for (DelayedCall& call : m_delayedCalls) {
        if (call.owner == &component) {
            call.cancelled = true;
        }
    }
}

void Runtime::DestroyLater(GameObject& object, float delaySeconds) {
    auto pending = std::make_unique<PendingDestroy>();
    pending->target = Ref<GameObject>(object);
    // Due in scaled time, so a time scale of zero puts the destruction off. A negative delay
    // counts as zero.
    pending->due = m_clock.time + std::max(0.0f, delaySeconds);
    m_pendingDestroys.push_back(std::move(pending));
}

// Drops what was destroyed from the runtime's lists; runs where nothing iterates them.
void Runtime::Compact() {
    std::erase_if(m_behaviours, [](Component* component) { return component->IsDestroyed(); });
    std::erase_if(m_pendingStart, [](Component* component) { return component->IsDestroyed(); });
    std::erase_if(m_delayedCalls, [](const DelayedCall& call) {
        return call.cancelled || call.ownerLife->destroyed;
    });
    std::erase_if(m_pendingDestroys,
                  [](const auto& pending) { return pending->target.IsAbsent(); });
    std::erase_if(m_routines, [](const std::unique_ptr<RoutineSlot>& slot) {
        if (slot->ownerLife->destroyed) {
            slot->dead = true;
        }
        // A coroutine may be destroyed only while suspended, so a slot inside its own step waits
        // for a later sweep.
        if (!slot->dead || slot->running) {
            return false;
        }
        if (slot->handle) {
            slot->handle.destroy();
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Routines and delayed calls

RoutineHandle Runtime::StartRoutine(Behaviour& owner, Routine routine, const std::string& name) {
    // From here the handle is owned by this method, so a refused start has to destroy it.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (owner.IsDestroyed() || !owner.gameObject().activeInHierarchy()) {
        Log::Error("Routine couldn't be started because the object " + owner.name() +
                   " is inactive");
        handle.destroy();
        return {};
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = ++m_lastRoutineId;
    slot->owner = &owner;
    slot->ownerLife = owner.LifeRecord();
    slot->name = name;
    slot->handle = handle;
    RoutineSlot& started = *slot;
    // Listed before the first step, so that step can already stop its own routine through
    // StopRoutines.
    m_routines.push_back(std::move(slot));
    // The first step runs inside the start call.
    started.running = true;
    handle.resume();
    started.running = false;
    // A routine that never waits ends here; its handle is still returned, but IsRoutineRunning
    // reports false.
    if (handle.done()) {
        started.dead = true;
    }
    return {started.id};
}

void Runtime::StopRoutine(const Behaviour& owner, RoutineHandle handle) {
    for (auto& slot : m_routines) {
        if (slot->id == handle.id && slot->owner == &owner) {
            // Only a mark: a routine that stops itself runs on to its next suspension and is not
            // resumed after it.
            slot->dead = true;
        }
    }
}

void Runtime::StopRoutines(const Behaviour& owner, const std::string* name) {
    for (auto& slot : m_routines) {
        if (slot->owner == &owner && (name == nullptr || slot->name == *name)) {
            slot->dead = true;
        }
    }
}

bool Runtime::IsRoutineRunning(RoutineHandle handle) const {
    for (const auto& slot : m_routines) {
        if (slot->id == handle.id) {
            return !slot->dead && !slot->ownerLife->destroyed;
        }
    }
    return false;
}

void Runtime::KillRoutinesOf(const Component* owner) {
    for (auto& slot : m_routines) {
        if (slot->owner == owner) {
            slot->dead = true;
        }
    }
}

void Runtime::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass have already run their first step and are not visited.
    // Each slot is resumed at most once per pass.
    const size_t count = m_routines.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& slot = *m_routines[i];
        if (slot.dead || slot.running) {
            continue;
        }
        // The life record is tested first, because the owner may be read only while it is known to
        // exist.
        if (slot.ownerLife->destroyed || !slot.owner->gameObject().activeInHierarchy()) {
            slot.dead = true;
            continue;
        }
        const RoutineWait& wait = slot.handle.promise().wait;
        const bool laterFrame = m_clock.frameCount > wait.frame;
        bool due = false;
        switch (wait.kind) {
        case WaitKind::EndOfFrame:
            // Needs no later frame: a wait begun during updates ends after rendering of the same
            // frame.
            due = endOfFrame;
            break;
        case WaitKind::NextFrame:
        case WaitKind::None:
            due = !endOfFrame && laterFrame;
            break;
        case WaitKind::Seconds:
            // Even a wait of zero seconds lasts until the next frame.
            due = !endOfFrame && laterFrame && m_clock.time >= wait.until;
            break;
        case WaitKind::Until:
            // The condition is asked last, so it is not called in the frame of suspension or in
            // the pass after rendering.
            due = !endOfFrame && laterFrame && wait.predicate();
            break;
        }
        if (!due) {
            continue;
        }
        // The vector may grow while the step runs; keep a stable reference.
        RoutineSlot* running = m_routines[i].get();
        running->running = true;
        running->handle.resume();
        running->running = false;
        if (running->handle.done()) {
            running->dead = true;
        }
    }
}

void Runtime::Invoke(Behaviour& owner, const std::string& name, float delay, float repeat) {
    DelayedCall call;
    call.owner = &owner;
    call.ownerLife = owner.LifeRecord();
    call.name = name;
    call.due = m_clock.time + std::max(0.0f, delay);
    call.repeat = std::max(0.0f, repeat);
    // Keeps a call with zero delay from running in the frame that asked for it.
    call.frame = m_clock.frameCount;
    m_delayedCalls.push_back(std::move(call));
}

void Runtime::CancelInvoke(const Behaviour& owner, const std::string* name) {
    for (DelayedCall& call : m_delayedCalls) {
        if (call.owner == &owner && (name == nullptr || call.name == *name)) {
            call.cancelled = true;
        }
    }
}

bool Runtime::IsInvoking(const Behaviour& owner, const std::string& name) const {
    return std::any_of(m_delayedCalls.begin(), m_delayedCalls.end(), [&](const DelayedCall& call) {
        return call.owner == &owner && call.name == name && !call.cancelled &&
               !call.ownerLife->destroyed;
    });
}

void Runtime::RunDelayedCalls() {
    const size_t count = m_delayedCalls.size();
    for (size_t i = 0; i < count; ++i) {
        DelayedCall& call = m_delayedCalls[i];
        if (call.cancelled || call.ownerLife->destroyed || m_clock.time < call.due ||
            m_clock.frameCount <= call.frame) {
            continue;
        }
        if (call.repeat > 0.0f) {
            // Counts from the due time, not from now, to keep the rhythm. With due 1.0 and repeat
            // 0.5, a frame at 1.6 calls once and sets 1.5; the next frame calls again and sets
            // 2.0.
            call.due += call.repeat;
        } else {
            // Marked before the call, so IsInvoking no longer counts it and the method can
            // schedule itself anew.
            call.cancelled = true;
        }
        // Copy what the call needs: the method may add calls and move the vector.
        Behaviour* owner = call.owner;
        const std::string name = call.name;
        owner->CallMethod(name);
    }
    // The size is read each round, so a destruction queued by a hook during this loop can still
    // happen in this frame. Entries are on the heap and stay put as the list grows.
    for (size_t i = 0; i < m_pendingDestroys.size(); ++i) {
        PendingDestroy& pending = *m_pendingDestroys[i];
        if (pending.target.IsPresent() && m_clock.time >= pending.due) {
            Destroy(*pending.target);
        }
    }
}

} // namespace Engine
