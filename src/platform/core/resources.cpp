/*
 * Builds object trees either from a registry of named build functions or by copying a live tree.
 * Each Instantiate holds the runtime's hooks, creates the root and its content, attaches it to the
 * optional parent, applies the pose if one is given, and then releases the hooks. The order
 * matters: hooks that ran earlier would see a half-built or misplaced tree. The registry is a
 * process-wide map, and Load and LoadAll return pointers into it.
 */
#include "platform/core/resources.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"

#include <map>

namespace Engine {

namespace {
std::map<std::string, Template>& Registry() {
    static std::map<std::string, Template> registry;
    return registry;
}

// Copies depth first and expects the caller to be holding hooks, because the parts of the copy are
// attached one at a time.
GameObject& CloneTree(const GameObject& original, std::string name) {
    GameObject& copy = GameObject::Create(std::move(name));
    copy.SetTag(original.tag());
    copy.SetLayer(original.layer());
    copy.SetActive(original.activeSelf());
    const Transform& from = original.transform();
    copy.transform().SetLocalPosition(from.localPosition());
    copy.transform().SetLocalRotation(from.localRotation());
    copy.transform().SetLocalScale(from.localScale());
    for (const auto& component : original.components()) {
        // The copy already has its own transform, set above; destroyed components stay behind.
        if (component.get() == &from || component->IsDestroyed()) {
            continue;
        }
        if (auto cloned = component->Clone()) {
            copy.AddComponent(std::move(cloned));
        }
    }
    for (Transform* child : from.children()) {
        GameObject& childCopy = CloneTree(child->gameObject(), child->gameObject().name());
        childCopy.transform().SetParent(&copy.transform(), false);
    }
    return copy;
}

void Place(GameObject& object, Transform* parent) {
    if (parent != nullptr) {
        object.transform().SetParent(parent, false);
    }
}
} // namespace

std::string Template::name() const {
    // For PopUps/SettingsPopUp the slash is at 6, so the name starts at 7; a path without a slash
    // is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace Resources {

void Register(const std::string& path, std::function<void(GameObject& root)> build) {
    // A second registration under the same path replaces the first in place, so pointers from Load
    // then see the new build function.
    Registry()[path] = Template{path, std::move(build)};
}

const Template* Load(const std::string& path) {
    auto found = Registry().find(path);
    if (found == Registry().end()) {
        Log::Error("No template registered at " + path);
        return nullptr;
    }
    return &found->second;
}

std::vector<const Template*> LoadAll(const std::string& folder) {
    // The added slash keeps PopUps from matching PopUpsOld/Menu; an empty folder matches all
    // paths, and results come in path order.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<const Template*> found;
    for (const auto& [path, entry] : Registry()) {
        if (path.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(&entry);
        }
    }
    return found;
}

void Clear() {
    // Pointers handed out by Load and LoadAll dangle after this.
    Registry().clear();
}

} // namespace Resources

GameObject& Instantiate(const Template& original, Transform* parent) {
    Runtime& runtime = Runtime::Current();
    runtime.HoldHooks();
    GameObject& root = GameObject::Create(original.name() + "(Clone)");
    original.build(root);
    Place(root, parent);
    runtime.ReleaseHooks(true);
    return root;
}

GameObject& Instantiate(const Template& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
    Runtime& runtime = Runtime::Current();
    runtime.HoldHooks();
    GameObject& root = GameObject::Create(original.name() + "(Clone)");
    original.build(root);
    Place(root, parent);
    root.transform().SetPositionAndRotation(position, rotation);
    runtime.ReleaseHooks(true);
    return root;
}

GameObject& Instantiate(const GameObject& original, Transform* parent) {
    Runtime& runtime = Runtime::Current();
    runtime.HoldHooks();
    GameObject& copy = CloneTree(original, original.name() + "(Clone)");
    Place(copy, parent);
    // False skips OnValidate, which the template overloads run before Awake.
    runtime.ReleaseHooks(false);
    return copy;
}

GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
    Runtime& runtime = Runtime::Current();
    runtime.HoldHooks();
    GameObject& copy = CloneTree(original, original.name() + "(Clone)");
    Place(copy, parent);
    copy.transform().SetPositionAndRotation(position, rotation);
    runtime.ReleaseHooks(false);
    return copy;
}

} // namespace Engine
