#pragma once
// The trail of the player's car that cuts the play plane. It sits on an object that moves with
// the car (with the trail visualizer and its polyline renderer) and follows that object's world
// position. Every physics step it lays a point once the car is farther than the sampling distance
// from the newest one, lets the oldest point expire after its lifetime, and tests each new
// segment against the older trail. A crossing closes a loop: the loop becomes a polygon, a black
// hole is made over it and announced, the plane is cut along it, and the trail starts afresh at
// the car, all inside that physics step. At the level's end the trail destroys its object.
//
// It starts working 1 s after its start, in the delayed call "DelayThisCode"; until then the car
// leaves no trail.
//
// --stats: "trail_points" (points now in the trail) and "holes_cut" (cuts made, all levels).

#include "plane/black_hole_physics_information.h"
#include "plane/destructing_trail_poly_line.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace Engine {
class Transform;
}

namespace Brimvale::Core::GamePlay {

class BlackHole;

class DestructingTrail : public Engine::Behaviour {
public:
    // Seconds from the trail's start to its set-up.
    static constexpr float kSetupDelay = 1.0f;

    DestructingTrail();
    // A copy takes the configured values only: it starts without points, subscribers or plane.
    DestructingTrail(const DestructingTrail& other);
    std::unique_ptr<Engine::Component> Clone() const override;

    // Configured values, set by the scene builder as an editor would (OnValidate follows).
    float m_approximationAmount = 0.0f; // m in the plane the car moves before a point is laid
    double m_lifeTime = 0.0;            // s a point lives
    Configurations::BlackHolePhysicsInformation m_blackHoleToCreatePhysicsInformation;

    // Raised after the oldest point expired.
    Engine::Event<> OnLastPointDestruct;
    // Raised when a loop made a black hole, with the polygon the plane is then cut with.
    Engine::Event<BlackHole&, const std::vector<glm::vec2>&> OnBlackHoleMake;
    // Raised after a point was laid, with the car's full world position there.
    Engine::Event<glm::vec3> OnNewPoint;

    // Destroys the trail's object; subscribed to the level's end.
    void Broke();
    // The set-up, called by name kSetupDelay seconds after the start.
    void DelayThisCode();

    bool isStarted() const { return isStared; }
    const DestructingTrailPolyLine& polyLine() const { return m_polyLine; }

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnValidate() override;

private:
    void GetComponents();
    void PreparePolyLine();
    void TryUpdatePolyLine();
    void AddNewVertex(const glm::vec3& vertexPosition);
    void TryMakeHoleInCarMovingPlane();
    void MakeHoleInCarMovingPlane(const glm::vec2& closestIntersectionOfLastLine,
                                  int indexOfIntersectionLineSecondPoint);
    BlackHole& MakeBlackHole(const std::vector<glm::vec2>& vertices);
    void TryDeleteLastVertex();
    void PublishPointCount() const;
    glm::vec2 CarPointInPlane() const;

    bool isStared = false;
    Engine::Ref<PlaneOfCarTravellingDestructor> m_planeOfCarTravellingDestructor;
    DestructingTrailPolyLine m_polyLine{0};
    Engine::Ref<Engine::Transform> m_transform;
    // Only a trail that subscribed looks for the observer when it goes, so tearing a trail down
    // never makes an observer on demand.
    bool m_isSubscribedToLevelEnd = false;
};

} // namespace Brimvale::Core::GamePlay
