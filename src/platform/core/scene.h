#pragma once
// Scenes: the objects of one level or screen, built by a registered builder. Loads happen at the
// frame's safe point ("at once") or at a later frame's safe point (asynchronously).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Component;
class GameObject;

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    int buildIndex() const { return m_buildIndex; }
    bool isLoaded() const { return m_loaded; }
    // Counts loads in this runtime, from 1: a reload of the same scene gets a new number, even
    // where its objects reuse the old ones' addresses.
    long long loadNumber() const { return m_loadNumber; }
    // Live objects (destroyed ones excluded), in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }

private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    friend void Destroy(GameObject&);
    friend void Destroy(Component&);
    friend void DontDestroyOnLoad(GameObject&);

    // Moves an object and its children (which follow their parent's scene) into `target`.
    static void MoveHierarchy(GameObject& object, Scene& target);
    std::unique_ptr<GameObject> Take(GameObject& object);

    std::string m_name;
    int m_buildIndex;
    bool m_loaded = true;
    long long m_loadNumber = 0;
    std::vector<std::unique_ptr<GameObject>> m_objects;          // live, creation order
    std::vector<std::unique_ptr<GameObject>> m_destroyedObjects; // readable until unload
    std::vector<std::unique_ptr<Component>> m_destroyedComponents;
};

using SceneBuilder = std::function<void()>;

// Completes at the safe point of a frame after the request.
class AsyncOperation {
public:
    bool isDone() const { return m_done; }
    float progress() const { return m_done ? 1.0f : 0.0f; }

private:
    friend class Runtime;
    bool m_done = false;
};

namespace SceneManager {
// Builders are registered once per process (or per test runtime) with a name and build index.
Scene& GetActiveScene();
int sceneCountInBuildSettings();
void LoadScene(const std::string& name);
void LoadScene(int buildIndex);
std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
} // namespace SceneManager

} // namespace Engine
