/*
 * Creates, finds, activates and destroys game objects, and tells the Runtime about each change so
 * that it can run hooks. A scene owns its objects and an object owns its components; the
 * transforms link objects into a hierarchy. Active state flows down that hierarchy and is cached
 * on each object and component. Destroying moves things into the scene's destroyed lists instead
 * of freeing them on the spot, so pointers still held by running code stay valid after the call.
 */
#include "platform/core/game_object.h"

#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

#include <algorithm>

namespace Engine {

namespace {

// Lists parents before their children, the order in which Destroy runs its hooks.
void CollectHierarchy(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().children()) {
        CollectHierarchy(child->gameObject(), out);
    }
}

// Visits the active scene before the persistent one and stops at the first object for which match
// returns true.
template <class Match> GameObject* FirstLive(Match match) {
    Runtime& runtime = Runtime::Current();
    for (Scene* scene : {&runtime.activeScene(), &runtime.persistentScene()}) {
        for (const auto& object : scene->objects()) {
            if (!object->IsDestroyed() && object->activeInHierarchy() && match(*object)) {
                return object.get();
            }
        }
    }
    return nullptr;
}

} // namespace

GameObject::GameObject(std::string name, Scene& scene) : m_name(std::move(name)), m_scene(&scene) {}

GameObject::~GameObject() {
    // Children's transforms point at this one; free components after the hierarchy links.
    m_components.clear();
}

GameObject& GameObject::Create(std::string name) {
    Runtime& runtime = Runtime::Current();
    Scene& scene = runtime.activeScene();
    auto created = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene));
    GameObject& object = *created;
    scene.m_objects.push_back(std::move(created));
    // The transform goes on first, because Attach hands the object's transform to each later
    // component. The scene already owns the object by then, and the Runtime hears of it only once
    // it has its transform.
    object.Attach(std::make_unique<Transform>());
    runtime.ObjectCreated(object);
    return object;
}

GameObject* GameObject::Find(std::string_view name) {
    return FirstLive([name](const GameObject& object) { return object.name() == name; });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FirstLive([tag](const GameObject& object) { return object.CompareTag(tag); });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> found;
    FirstLive([&](GameObject& object) {
        if (object.CompareTag(tag)) {
            found.push_back(&object);
        }
        // Never accepting a match makes FirstLive walk all the live objects, so its null result is
        // ignored.
        return false;
    });
    return found;
}

// Recomputes the cached state from the object's own flag and its parent's state, then recurses. It
// stops where nothing changed, since the children depend only on this value. A child switched off
// itself stays inactive when its parent comes back. No hooks run here.
void GameObject::RefreshActive() {
    const Transform* parent = m_transform ? m_transform->parent() : nullptr;
    const bool active =
        m_activeSelf && (parent == nullptr || parent->gameObject().activeInHierarchy());
    if (active == m_activeInHierarchy) {
        return;
    }
    m_activeInHierarchy = active;
    for (const auto& component : m_components) {
        component->m_objectActive = active;
    }
    // The object has no transform until Create attaches one, and so no children to update.
    if (m_transform == nullptr) {
        return;
    }
    for (Transform* child : m_transform->children()) {
        child->gameObject().RefreshActive();
    }
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active || IsDestroyed()) {
        return;
    }
    const bool wasActive = activeInHierarchy();
    m_activeSelf = active;
    // The whole subtree's flags are brought up to date before the Runtime is told, so hooks see
    // the final state.
    RefreshActive();
    const bool isActive = activeInHierarchy();
    // Under an inactive parent only the object's own flag changes, and it takes effect once the
    // parent is active.
    if (wasActive == isActive) {
        return;
    }
    if (isActive) {
        Runtime::Current().Activated(*this);
    } else {
        Runtime::Current().Deactivated(*this);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->m_gameObject = this;
    if (m_transform == nullptr) {
        m_transform = dynamic_cast<Transform*>(component.get());
    }
    component->m_transform = m_transform;
    component->m_objectActive = m_activeInHierarchy;
    Component& attached = *component;
    m_components.push_back(std::move(component));
    // A component added to a destroyed object is still owned by it, but is marked destroyed at
    // once and never announced to the Runtime.
    if (IsDestroyed()) {
        MarkComponentDestroyed(attached);
        return;
    }
    // The object's transform is left out, as Create announces the object as a whole.
    if (&attached != m_transform) {
        Runtime::Current().ComponentAttached(attached);
    }
}

// Hands ownership to the caller, or returns null when this object does not own the component.
std::unique_ptr<Component> GameObject::Detach(Component& component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const auto& owned) { return owned.get() == &component; });
    if (it == m_components.end()) {
        return nullptr;
    }
    auto detached = std::move(*it);
    m_components.erase(it);
    return detached;
}

void GameObject::MarkComponentDestroyed(Component& component) {
    component.MarkDestroyed();
}

// Destroys an object and everything below it in passes over one list gathered at the start:
// disable hooks, marking, destroy hooks, then removal from the scenes. Each pass finishes for the
// whole tree before the next begins. A second call on a destroyed object does nothing.
void Destroy(GameObject& object) {
    if (object.IsDestroyed()) {
        return;
    }
    Runtime& runtime = Runtime::Current();
    std::vector<GameObject*> hierarchy;
    CollectHierarchy(object, hierarchy);

    // Disable hooks first, while everything is still present and findable.
    for (GameObject* member : hierarchy) {
        // Indexed because a hook may add a component, and growing the vector would invalidate
        // iterators.
        for (size_t i = 0; i < member->m_components.size(); ++i) {
            Component& component = *member->m_components[i];
            if (component.m_enableHookActive) {
                // Cleared before the call, so a nested Destroy from inside OnDisable does not run
                // the hook again.
                component.m_enableHookActive = false;
                component.OnDisable();
            }
        }
    }
    // The whole tree is marked before any OnDestroy runs, so no such hook sees a sibling or child
    // that still looks alive.
    for (GameObject* member : hierarchy) {
        member->MarkDestroyed();
        for (const auto& component : member->m_components) {
            component->MarkDestroyed();
        }
    }
    for (GameObject* member : hierarchy) {
        for (size_t i = 0; i < member->m_components.size(); ++i) {
            Component& component = *member->m_components[i];
            runtime.ComponentDestroyed(component);
            // A component that never had Awake gets no OnDestroy either.
            if (component.m_awoken) {
                component.OnDestroy();
            }
        }
    }
    // The destroyed tree leaves its parent, keeping its world pose for whoever still reads it.
    if (object.transform().parent() != nullptr) {
        object.transform().SetParent(nullptr, true);
    }
    for (GameObject* member : hierarchy) {
        // Take gives up the scene's ownership, and the destroyed list takes it over.
        if (auto owned = member->m_scene->Take(*member)) {
            member->m_scene->m_destroyedObjects.push_back(std::move(owned));
        }
    }
}

void Destroy(Component& component) {
    if (component.IsDestroyed()) {
        return;
    }
    GameObject& object = component.gameObject();
    // Every component and the hierarchy links rely on the transform, so it lasts as long as its
    // object.
    if (&component == &object.transform()) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    if (component.m_enableHookActive) {
        component.m_enableHookActive = false;
        component.OnDisable();
    }
    // Marked after OnDisable but before OnDestroy, the same order as for a whole object.
    component.MarkDestroyed();
    Runtime::Current().ComponentDestroyed(component);
    if (component.m_awoken) {
        component.OnDestroy();
    }
    // Parked in the scene rather than freed, since the component may be the one whose method is
    // running now.
    if (auto owned = object.Detach(component)) {
        object.scene().m_destroyedComponents.push_back(std::move(owned));
    }
}

void Destroy(GameObject& object, float delaySeconds) {
    Runtime::Current().DestroyLater(object, delaySeconds);
}

void DontDestroyOnLoad(GameObject& object) {
    if (object.IsDestroyed()) {
        return;
    }
    // The whole tree moves from its root, so calling this on a child also keeps its parents and
    // siblings.
    GameObject& root = object.transform().root().gameObject();
    Scene::MoveHierarchy(root, Runtime::Current().persistentScene());
}

} // namespace Engine
