#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform and components.
// A scene owns its objects; an object owns its transform (always component 0) and components.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

class Scene;

class GameObject final : public Trackable {
public:
    // Creates an active object without parent in the active scene.
    static GameObject& Create(std::string name = "New Game Object");

    // First active object with this name, this tag; every active object with this tag.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy && !IsDestroyed(); }
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    Scene& scene() const { return *m_scene; }

    // Runs the new component's creation and enable hooks inside this call, unless a scene or
    // template is being built: then they run when the build is done, in creation order.
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        component->m_frameHooks = DeclaresFrameHooks<T>();
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    // Adds an already made component (a clone); hooks as for AddComponent.
    Component& AddComponent(std::unique_ptr<Component> component) {
        Component& added = *component;
        Attach(std::move(component));
        return added;
    }

    template <class T> T* GetComponent() const {
        for (const auto& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !match->IsDestroyed()) {
                return match;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : m_components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !match->IsDestroyed()) {
                found.push_back(match);
            }
        }
        return found;
    }
    // This object first, then its children depth first; inactive objects only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy()) {
            if (T* own = GetComponent<T>()) {
                return own;
            }
        }
        for (Transform* child : m_transform->children()) {
            if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    template <class T> T* GetComponentInParent() const {
        for (Transform* at = m_transform; at != nullptr; at = at->parent()) {
            if (T* found = at->gameObject().GetComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

private:
    friend class Runtime;
    friend class Scene;
    friend class Transform;
    friend void Destroy(GameObject& object);
    friend void Destroy(Component& component);

    GameObject(std::string name, Scene& scene);
    void Attach(std::unique_ptr<Component> component);
    std::unique_ptr<Component> Detach(Component& component);
    static void MarkComponentDestroyed(Component& component);
    // Recomputes the cached hierarchy flag here and, where it changed, below.
    void RefreshActive();

    template <class T> void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (includeInactive || activeInHierarchy()) {
            for (T* own : GetComponents<T>()) {
                found.push_back(own);
            }
        }
        for (Transform* child : m_transform->children()) {
            child->gameObject().CollectInChildren<T>(found, includeInactive);
        }
    }

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    // Own flag and every ancestor's, read every step by every hook; kept by SetActive and
    // SetParent. A destroyed ancestor's whole tree is destroyed with it.
    bool m_activeInHierarchy = true;
    Scene* m_scene;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
};

// Marks at once: the target tests absent from here on, is found by no find and gets no more
// hooks; its disable and destroy hooks run inside this call. Children go with their parent.
// Memory stays readable until the scene is unloaded.
void Destroy(GameObject& object);
void Destroy(Component& component);
// Destroys after `delaySeconds` of scaled time.
void Destroy(GameObject& object, float delaySeconds);

// Moves a root object and its children into the scene that survives every load.
void DontDestroyOnLoad(GameObject& object);

} // namespace Engine
