/*
 * Keeps each scene's list of live objects and turns the game's load calls into runtime requests.
 * Take pulls an object out of its scene's list, and MoveHierarchy uses it to hand an object and
 * its descendants to another scene. The load functions change no scene themselves: they pass a
 * build index to the current runtime, which loads at a safe point.
 */
#include "platform/core/scene.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"

#include <algorithm>

namespace Engine {

Scene::Scene(std::string name, int buildIndex)
    : m_name(std::move(name)), m_buildIndex(buildIndex) {}

// Defined here because deleting the owned objects needs their complete types, and the header only
// forward-declares them.
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& object : m_objects) {
        if (object->transform().parent() == nullptr) {
            roots.push_back(object.get());
        }
    }
    return roots;
}

std::unique_ptr<GameObject> Scene::Take(GameObject& object) {
    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [&](const auto& owned) { return owned.get() == &object; });
    if (it == m_objects.end()) {
        return nullptr;
    }
    auto taken = std::move(*it);
    m_objects.erase(it);
    return taken;
}

void Scene::MoveHierarchy(GameObject& object, Scene& target) {
    std::vector<GameObject*> pending{&object};
    while (!pending.empty()) {
        GameObject* member = pending.back();
        pending.pop_back();
        // Children are queued before the scene check below, so descendants are still visited when
        // their parent is already in the target.
        for (Transform* child : member->transform().children()) {
            pending.push_back(&child->gameObject());
        }
        if (member->m_scene == &target) {
            continue;
        }
        // Take returns null for an object missing from its scene's live list; there is then no
        // ownership to hand over, but its scene pointer still changes.
        if (auto owned = member->m_scene->Take(*member)) {
            target.m_objects.push_back(std::move(owned));
        }
        member->m_scene = &target;
    }
}

namespace SceneManager {

Scene& GetActiveScene() {
    return Runtime::Current().activeScene();
}

int sceneCountInBuildSettings() {
    return static_cast<int>(Runtime::Current().scenes().size());
}

namespace {
// A negative index means the name is unknown: it is logged here, and callers then request nothing.
int IndexOrError(const std::string& name) {
    const int index = Runtime::Current().BuildIndexOf(name);
    if (index < 0) {
        Log::Error("Scene couldn't be loaded: no scene named " + name);
    }
    return index;
}
} // namespace

void LoadScene(const std::string& name) {
    if (const int index = IndexOrError(name); index >= 0) {
        Runtime::Current().RequestLoad(index, nullptr);
    }
}

void LoadScene(int buildIndex) {
    Runtime::Current().RequestLoad(buildIndex, nullptr);
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name) {
    const int index = IndexOrError(name);
    if (index < 0) {
        return std::make_shared<AsyncOperation>(); // never completes, as nothing loads
    }
    return LoadSceneAsync(index);
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) {
    auto operation = std::make_shared<AsyncOperation>();
    Runtime::Current().RequestLoad(buildIndex, operation);
    return operation;
}

} // namespace SceneManager

} // namespace Engine
