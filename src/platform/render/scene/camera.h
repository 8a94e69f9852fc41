#pragma once
// A perspective camera: it looks along its object's forward (+z) with its up (+y), in the
// engine's left-handed axes. View space is left-handed too: +x right, +y up, +z into the screen.
// Screen points are pixels from the lower left corner, y up (as touches are); viewport points
// run 0..1 over the screen; the z of both is the distance in metres along the camera's forward.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/layers.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

class Camera : public Cloneable<Camera> {
public:
    enum class ClearFlags {
        SolidColor, // colour and depth: the usual full-screen camera
        Depth,      // depth only: draws over the cameras before it
        Nothing,
    };
    struct Ray {
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
        glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
    };

    Camera();
    Camera(const Camera& other);
    ~Camera() override;

    float fieldOfView = 60.0f;  // degrees, vertical
    float nearClipPlane = 0.3f; // metres
    float farClipPlane = 1000.0f;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    // A soft sky blue: what shows past the edge of the play plane.
    Color backgroundColor{0.56f, 0.74f, 0.86f, 1.0f};
    // Cameras draw by ascending depth; later ones draw over earlier ones.
    float depth = 0.0f;
    // Layers this camera draws (bit n for layer n).
    int cullingMask = Layers::AllLayers;

    // The first active, enabled camera tagged "MainCamera", or null.
    static Camera* main();
    // Every active, enabled camera in creation order.
    static std::vector<Camera*> allCameras();

    // The screen the camera draws to (Engine::Screen's size).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // World to view space, left-handed (glm::lookAtLH); scale of the object is ignored.
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 cameraToWorldMatrix() const;
    // Left-handed perspective with GL's -1..1 depth (glm::perspectiveLH_NO), for this aspect.
    glm::mat4 ProjectionMatrix(float aspect) const;
    glm::mat4 projectionMatrix() const { return ProjectionMatrix(aspect()); }

    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // From the near plane through the point, away from the camera.
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
    Ray ScreenPointToRay(const glm::vec2& screen) const;
};

} // namespace Engine
