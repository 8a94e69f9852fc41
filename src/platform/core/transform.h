#pragma once
// Position, rotation and scale in a parent-child hierarchy. Axes: +x right, +y up, +z forward
// (left-handed); Euler angles are degrees, applied z, then x, then y.

#include "platform/core/component.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace Engine {

class Transform final : public Component {
public:
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& position);
    glm::quat rotation() const {
        return (m_cached & kRotation) ? m_worldRotation : ComputeRotation();
    }
    void SetRotation(const glm::quat& rotation);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    const glm::vec3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const glm::vec3& position);
    const glm::quat& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const glm::quat& rotation);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    const glm::vec3& localScale() const { return m_localScale; }
    void SetLocalScale(const glm::vec3& scale);
    // World scale as far as a scale can describe it (rotated, skewed parents lose detail).
    glm::vec3 lossyScale() const { return (m_cached & kScale) ? m_worldScale : ComputeScale(); }
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    glm::mat4 localToWorldMatrix() const { return WorldMatrix(); }
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    void Translate(const glm::vec3& worldOffset);
    void Rotate(const glm::vec3& eulerDegrees); // about the local axes

    Transform* parent() const { return m_parent; }
    Transform& root();
    // Keeps the world pose by default; with `worldPositionStays` false the local values stay.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform& GetChild(int index) const { return *m_children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;
    // Direct child by name.
    Transform* Find(std::string_view childName) const;

    // Grows whenever this transform or one of its ancestors changes; systems that mirror the
    // pose (physics, rendering) compare it with the value they last saw.
    std::uint64_t version() const {
        return (m_cached & kVersion) ? m_worldVersion : ComputeVersion();
    }

private:
    friend class GameObject;
    // A local value changed: a new version, the local matrix and the world values `lost`
    // dropped here and below.
    void Touch(std::uint8_t lost);
    void DetachFromParent();
    // Drops the cached values `lost` here and below (a moved parent moves its children).
    void Invalidate(std::uint8_t lost);
    const glm::mat4& WorldMatrix() const {
        return (m_cached & kMatrix) ? m_worldMatrix : ComputeMatrix();
    }
    const glm::mat4& ComputeMatrix() const;
    glm::quat ComputeRotation() const;
    glm::vec3 ComputeScale() const;
    std::uint64_t ComputeVersion() const;

    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    std::uint64_t m_version = 0;

    // World values, each computed on first read after a change as the plain recursion would
    // (so bit for bit the same). A child caches a value only while its parent holds it too (the
    // inverse: while it holds its own matrix), so invalidation stops at a transform that holds
    // none of the values dropped. A move or turn leaves the scale.
    enum Cached : std::uint8_t {
        kMatrix = 1,
        kInverse = 2,
        kRotation = 4,
        kScale = 8,
        kVersion = 16,
        kPose = kMatrix | kInverse | kRotation | kVersion,
        kAll = kPose | kScale,
        kLocal = 32, // the local matrix: this transform's own values only, so never passed down
    };
    mutable std::uint8_t m_cached = 0;
    mutable glm::mat4 m_localMatrix{1.0f};
    mutable glm::mat4 m_worldMatrix{1.0f};
    mutable glm::mat4 m_worldInverse{1.0f};
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_worldScale{1.0f};
    mutable std::uint64_t m_worldVersion = 0;
};

} // namespace Engine
