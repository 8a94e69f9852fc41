/*
 * Finds the scene's cameras and converts between world, viewport and screen positions. Each camera
 * enters a shared registry when constructed and leaves it when destroyed; main and allCameras
 * search that registry. View space is left-handed with z as the depth ahead, viewport coordinates
 * run from 0 to 1 with y upwards, and screen ones are the same scaled to pixels.
 */
#include "platform/render/scene/camera.h"

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/scene/registry.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace Engine {

Camera::Camera() {
    ComponentRegistry<Camera>::Add(this);
}

// A copy has to register itself, as the default constructor does not run for it. The settings are
// listed by hand, so a new one must be added here or clones lose it.
Camera::Camera(const Camera& other)
    : Cloneable(other), fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane), clearFlags(other.clearFlags),
      backgroundColor(other.backgroundColor), depth(other.depth), cullingMask(other.cullingMask) {
    ComponentRegistry<Camera>::Add(this);
}

Camera::~Camera() {
    ComponentRegistry<Camera>::Remove(this);
}

// With several tagged cameras the first in registry order wins; null when none is active and
// enabled.
Camera* Camera::main() {
    for (Camera* camera : ComponentRegistry<Camera>::Items()) {
        if (camera->isActiveAndEnabled() && camera->CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras;
    for (Camera* camera : ComponentRegistry<Camera>::Items()) {
        if (camera->isActiveAndEnabled()) {
            cameras.push_back(camera);
        }
    }
    return cameras;
}

int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& pose = transform();
    const glm::vec3 eye = pose.position();
    return glm::lookAtLH(eye, eye + pose.forward(), pose.up());
}

// Built from position and rotation alone, so the object's scale does not distort the view.
glm::mat4 Camera::cameraToWorldMatrix() const {
    const Transform& pose = transform();
    return glm::translate(glm::mat4(1.0f), pose.position()) * glm::mat4_cast(pose.rotation());
}

glm::mat4 Camera::ProjectionMatrix(float aspectRatio) const {
    // Guard the few values that would make the matrix infinite or NaN.
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Keeps far beyond near: near 0.3 with far 0.1 gives far 0.3003, where equal planes would
    // divide by zero.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    const float ratio = aspectRatio > 0.0f && std::isfinite(aspectRatio) ? aspectRatio : 1.0f;
    return glm::perspectiveLH_NO(glm::radians(fov), ratio, nearPlane, farPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * view;
    // w is the view depth; a point in the camera's plane has no screen position, keep it finite.
    float w = clip.w;
    if (std::fabs(w) < 1e-6f) {
        w = w < 0.0f ? -1e-6f : 1e-6f;
    }
    // Maps -1..1 to 0..1, so the centre is 0.5. z is the distance ahead, negative behind the
    // camera, where x and y come out mirrored; callers should check z first.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 viewport = WorldToViewportPoint(world);
    return {viewport.x * static_cast<float>(pixelWidth()),
            viewport.y * static_cast<float>(pixelHeight()), viewport.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    // The same clamp as in ProjectionMatrix, so both directions agree. With a 90 degree view,
    // aspect 2 and depth 10, viewport (1, 0.5) becomes (20, 0, 10) in view space.
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    const float ndcX = viewport.x * 2.0f - 1.0f;
    const float ndcY = viewport.y * 2.0f - 1.0f;
    const glm::vec4 view{ndcX * viewport.z * tanHalf * aspect(), ndcY * viewport.z * tanHalf,
                         viewport.z, 1.0f};
    return glm::vec3(cameraToWorldMatrix() * view);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint({screen.x / static_cast<float>(pixelWidth()),
                                 screen.y / static_cast<float>(pixelHeight()), screen.z});
}

// The ray starts on the near plane, not at the eye, so distances along it are measured from there.
// The floor on the near distance keeps the offset from being zero.
Camera::Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const glm::vec3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearPlane});
    const glm::vec3 eye = transform().position();
    const glm::vec3 offset = onNear - eye;
    const float length = glm::length(offset);
    Ray ray;
    ray.origin = onNear;
    ray.direction = length > 0.0f ? offset / length : transform().forward();
    return ray;
}

Camera::Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    return ViewportPointToRay({screen.x / static_cast<float>(pixelWidth()),
                               screen.y / static_cast<float>(pixelHeight())});
}

} // namespace Engine
