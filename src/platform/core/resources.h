#pragma once
// Templates: named factories of object trees ("PopUps/SettingsPopUp", explosions). Instantiating
// builds the tree with hooks held back, places it, then runs the hooks object by object.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace Engine {

class GameObject;
class Transform;

struct Template {
    std::string path; // "PopUps/SettingsPopUp"
    // Fills the given root: components, children, configured values.
    std::function<void(GameObject& root)> build;
    std::string name() const; // the last part of the path
};

namespace Resources {
void Register(const std::string& path, std::function<void(GameObject& root)> build);
// nullptr and an error log when nothing is registered under the path.
const Template* Load(const std::string& path);
// Every template directly or indirectly under the folder ("PopUps").
std::vector<const Template*> LoadAll(const std::string& folder);
void Clear();
} // namespace Resources

GameObject& Instantiate(const Template& original, Transform* parent = nullptr);
GameObject& Instantiate(const Template& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);
// Clones a live object: every component through its own clone, children too.
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);

} // namespace Engine
