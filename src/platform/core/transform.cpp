/*
 * Stores local position, rotation and scale, and derives world values from the parent chain on
 * demand. Setters that take world values convert them to local ones first; each local change then
 * ends in Touch, which issues a new version and drops stale caches down the hierarchy. The Compute
 * methods refill those caches, asking the parent first, so a child never caches a value its parent
 * lacks. SetParent ties this to scene ownership and activation.
 */
#include "platform/core/transform.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace Engine {

namespace {
// One counter serves all transforms, so the latest change has the highest number. If a child is at
// 7 and its parent moves, the parent gets 8 or more and the child's version rises with it;
// separate counters could hide the parent's change behind the 7.
std::uint64_t s_lastVersion = 0;
}

glm::vec3 Transform::position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(const glm::vec3& position) {
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(position) : position);
}

// Calling the parent's rotation() fills its cache before this one is marked, which keeps the rule
// that lets Invalidate stop early.
glm::quat Transform::ComputeRotation() const {
    m_worldRotation = m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
    m_cached |= kRotation;
    return m_worldRotation;
}

void Transform::SetRotation(const glm::quat& rotation) {
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * rotation : rotation);
}

glm::vec3 Transform::eulerAngles() const {
    return Math::QuatToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(Math::EulerToQuat(degrees));
}

void Transform::SetLocalPosition(const glm::vec3& position) {
    m_localPosition = position;
    Touch(kPose);
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
    // Normalising keeps repeated Rotate calls from drifting away from unit length.
    m_localRotation = glm::normalize(rotation);
    Touch(kPose);
}

glm::vec3 Transform::localEulerAngles() const {
    return Math::QuatToEuler(m_localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(Math::EulerToQuat(degrees));
}

void Transform::SetLocalScale(const glm::vec3& scale) {
    m_localScale = scale;
    // Unlike a move or turn, this also drops the cached world scale, here and in the children.
    Touch(kAll);
}

// Multiplies per axis and ignores rotation: a parent scale of (2, 1, 1) and a local scale of (3,
// 1, 1) give (6, 1, 1).
glm::vec3 Transform::ComputeScale() const {
    m_worldScale = m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
    m_cached |= kScale;
    return m_worldScale;
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

const glm::mat4& Transform::ComputeMatrix() const {
    // The local matrix survives a parent's move, so only the product with the parent is redone.
    // Its factors apply right to left: scale, rotate, then translate.
    if ((m_cached & kLocal) == 0) {
        m_localMatrix = glm::translate(glm::mat4(1.0f), m_localPosition) *
                        glm::mat4_cast(m_localRotation) * glm::scale(glm::mat4(1.0f), m_localScale);
        m_cached |= kLocal;
    }
    m_worldMatrix = m_parent ? m_parent->WorldMatrix() * m_localMatrix : m_localMatrix;
    m_cached |= kMatrix;
    return m_worldMatrix;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    if ((m_cached & kInverse) == 0) {
        // WorldMatrix() caches the matrix first, so a held inverse implies a held matrix, as
        // invalidation relies on.
        m_worldInverse = glm::inverse(WorldMatrix());
        m_cached |= kInverse;
    }
    return m_worldInverse;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::Translate(const glm::vec3& worldOffset) {
    SetPosition(position() + worldOffset);
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the local axes; on the left it would turn about the
    // parent's.
    SetLocalRotation(m_localRotation * Math::EulerToQuat(eulerDegrees));
}

Transform& Transform::root() {
    Transform* at = this;
    while (at->m_parent != nullptr) {
        at = at->m_parent;
    }
    return *at;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) {
        return;
    }
    // A cycle would make root(), IsChildOf and the world value recursion run without end.
    if (parent != nullptr && (parent == this || parent->IsChildOf(*this))) {
        Log::Error("A transform cannot become a child of itself or of its own children");
        return;
    }
    GameObject& object = gameObject();
    // Activity and world pose are read before detaching, since they depend on the old parent.
    const bool wasActive = object.activeInHierarchy();
    const glm::vec3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const glm::vec3 worldScale = lossyScale();

    DetachFromParent();
    m_parent = parent;
    // World values cached here and below came from the old parent and must go before anything
    // reads them through the new one.
    Invalidate(kAll);
    if (parent != nullptr) {
        parent->m_children.push_back(this);
        if (&parent->gameObject().scene() != &object.scene()) {
            Scene::MoveHierarchy(object, parent->gameObject().scene());
        }
    }
    object.RefreshActive();
    if (worldPositionStays) {
        const glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's scale: a world scale of 6 under a parent scale of 2 becomes
        // a local 3. An axis the parent flattens to 0 gets 0 instead of a division by zero.
        m_localScale = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0.0f,
                                 parentScale.y != 0 ? worldScale.y / parentScale.y : 0.0f,
                                 parentScale.z != 0 ? worldScale.z / parentScale.z : 0.0f);
        SetRotation(worldRotation);
        SetPosition(worldPosition);
    }
    // Needed even when the local values stay, because the world pose may differ; it also covers
    // the scale written directly above.
    Touch(kAll);

    const bool isActive = object.activeInHierarchy();
    // Reported last, so whatever the runtime does in response sees the final parent, scene and
    // pose.
    if (wasActive != isActive && Runtime::Exists()) {
        if (isActive) {
            Runtime::Current().Activated(object);
        } else {
            Runtime::Current().Deactivated(object);
        }
    }
}

// Leaves the caches alone; SetParent invalidates them right after.
void Transform::DetachFromParent() {
    if (m_parent != nullptr) {
        std::erase(m_parent->m_children, this);
        m_parent = nullptr;
    }
}

int Transform::GetSiblingIndex() const {
    if (m_parent == nullptr) {
        return 0;
    }
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The index counts positions with this transform taken out, and is clamped to that shorter list.
// With A, B, C, moving A to 2 gives B, C, A, and so does moving it to 9. Roots have no sibling
// list and are left alone.
void Transform::SetSiblingIndex(int index) {
    if (m_parent == nullptr) {
        return;
    }
    auto& siblings = m_parent->m_children;
    std::erase(siblings, this);
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(m_parent ? m_parent->childCount() : 0);
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* at = this; at != nullptr; at = at->m_parent) {
        if (at == &ancestor) {
            return true;
        }
    }
    return false;
}

// Walks a path of names split at slashes, one level per part. The first child with a matching name
// is taken without backtracking: if two children are named "a" and only the second holds "b",
// "a/b" gives null. An empty path gives null too.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : at->m_children) {
            if (child->gameObject().name() == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

std::uint64_t Transform::ComputeVersion() const {
    m_worldVersion = m_parent ? std::max(m_version, m_parent->version()) : m_version;
    m_cached |= kVersion;
    return m_worldVersion;
}

void Transform::Touch(std::uint8_t lost) {
    m_version = ++s_lastVersion;
    // Cleared separately because Invalidate passes its mask down, and the children's local
    // matrices are still right.
    m_cached &= static_cast<std::uint8_t>(~kLocal);
    Invalidate(lost);
}

void Transform::Invalidate(std::uint8_t lost) {
    // A transform holding none of these values has no descendant holding them, so the walk can
    // stop; repeated moves without reads in between stay cheap.
    if ((m_cached & lost) == 0) {
        return;
    }
    m_cached &= static_cast<std::uint8_t>(~lost);
    for (Transform* child : m_children) {
        child->Invalidate(lost);
    }
}

} // namespace Engine
