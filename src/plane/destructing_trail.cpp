#include "plane/destructing_trail.h"

#include "level_end/level_end_signal.h"
#include "plane/black_hole.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/stats.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

#include <glm/geometric.hpp>

namespace Brimvale::Core::GamePlay {

namespace {
double TimeSinceLevelLoad() {
    // The engine's clock is read as 32 bits, as the game always has, then widened.
    return static_cast<double>(Engine::Time::timeSinceLevelLoad());
}
} // namespace

DestructingTrail::DestructingTrail() {
    RegisterMethod("DelayThisCode", &DestructingTrail::DelayThisCode);
}

DestructingTrail::DestructingTrail(const DestructingTrail& other)
    : Engine::Behaviour(other), m_approximationAmount(other.m_approximationAmount),
      m_lifeTime(other.m_lifeTime),
      m_blackHoleToCreatePhysicsInformation(other.m_blackHoleToCreatePhysicsInformation) {}

std::unique_ptr<Engine::Component> DestructingTrail::Clone() const {
    return std::make_unique<DestructingTrail>(*this);
}

void DestructingTrail::Start() {
    Invoke("DelayThisCode", kSetupDelay);
}

void DestructingTrail::DelayThisCode() {
    GetComponents();
    PreparePolyLine();
    if (!m_isSubscribedToLevelEnd) {
        if (const Engine::Ref<LevelEndSignal> observer = LevelEndSignal::GetInstance()) {
            observer->OnLevelEnd.Add(this, &DestructingTrail::Broke);
            m_isSubscribedToLevelEnd = true;
        }
    }
    isStared = true;
}

void DestructingTrail::GetComponents() {
    m_planeOfCarTravellingDestructor = PlaneOfCarTravellingDestructor::GetInstance();
    m_transform = Engine::Ref<Engine::Transform>(&transform());
}

void DestructingTrail::PreparePolyLine() {
    m_polyLine = DestructingTrailPolyLine(0);
    // Time 0, not the time of the set-up: the first point expires m_lifeTime after the load.
    m_polyLine.AddPoint(CarPointInPlane(), 0.0);
    PublishPointCount();
}

void DestructingTrail::FixedUpdate() {
    if (isStared) {
        TryUpdatePolyLine();
    }
}

void DestructingTrail::TryUpdatePolyLine() {
    if (m_polyLine.GetLength() == 0) {
        return; // every point expired: only a loop could refill the trail, and none can close
    }
    const glm::vec3 position = m_transform->position();
    const glm::vec2 last = m_polyLine.GetPoint(m_polyLine.GetLength() - 1);
    if (glm::distance(last, glm::vec2(position.x, position.z)) > m_approximationAmount) {
        AddNewVertex(position);
        TryMakeHoleInCarMovingPlane();
    }
    TryDeleteLastVertex();
}

void DestructingTrail::AddNewVertex(const glm::vec3& vertexPosition) {
    m_polyLine.AddPoint({vertexPosition.x, vertexPosition.z}, TimeSinceLevelLoad());
    PublishPointCount();
    OnNewPoint.Raise(vertexPosition);
}

void DestructingTrail::TryMakeHoleInCarMovingPlane() {
    if (m_polyLine.GetLength() < 3) {
        return;
    }
    glm::vec2 intersection;
    int indexOfIntersectionLineSecondPoint = -1;
    if (m_polyLine.FindIntersectionOfLastLine(intersection, indexOfIntersectionLineSecondPoint)) {
        MakeHoleInCarMovingPlane(intersection, indexOfIntersectionLineSecondPoint);
    }
}

void DestructingTrail::MakeHoleInCarMovingPlane(const glm::vec2& closestIntersectionOfLastLine,
                                                int indexOfIntersectionLineSecondPoint) {
    if (m_planeOfCarTravellingDestructor.IsAbsent()) {
        // A plane made after the set-up still counts.
        m_planeOfCarTravellingDestructor = PlaneOfCarTravellingDestructor::GetInstance();
    }
    if (m_planeOfCarTravellingDestructor.IsAbsent()) {
        // Nothing to cut and nothing a black hole could pull over: the trail goes on as it is,
        // so its drawing still matches its points.
        Engine::Log::Error("DestructingTrail " + name() +
                           ": a loop closed but there is no play plane to cut; no hole is made");
        return;
    }
    const int count = m_polyLine.GetLength();
    const int i = indexOfIntersectionLineSecondPoint;
    m_polyLine.AddPoint(closestIntersectionOfLastLine, 0.0);
    // The crossed segment's older end, every later point up to the car, the crossing last.
    const std::vector<glm::vec2> polygon = m_polyLine.GetPart(i - 1, count - i + 2);

    MakeBlackHole(polygon);
    // Announced before the cut; a subscriber may have removed the plane meanwhile.
    if (const Engine::Ref<PlaneOfCarTravellingDestructor> plane =
            m_planeOfCarTravellingDestructor) {
        plane->DestructPlane(polygon);
        Engine::Stats::Add("holes_cut", 1.0);
    }

    // Restart at the car. The removed points raise no expiry, the fresh one no new point: the
    // visualizer has cleared its drawing already.
    m_polyLine.DeletePart(0, m_polyLine.GetLength());
    m_polyLine.AddPoint(CarPointInPlane(), TimeSinceLevelLoad());
    PublishPointCount();
}

BlackHole& DestructingTrail::MakeBlackHole(const std::vector<glm::vec2>& vertices) {
    Engine::GameObject& holder = Engine::GameObject::Create();
    holder.transform().SetPosition(m_transform->position());
    BlackHole& blackHole = holder.AddComponent<BlackHole>();
    blackHole.SetupVertices(vertices);
    blackHole.ConfiguratePhysics(m_blackHoleToCreatePhysicsInformation);
    OnBlackHoleMake.Raise(blackHole, vertices);
    return blackHole;
}

void DestructingTrail::TryDeleteLastVertex() {
    if (m_polyLine.GetLength() == 0) {
        return;
    }
    if (TimeSinceLevelLoad() - m_polyLine.GetTimeOfCreatingOfPoint(0) > m_lifeTime) {
        m_polyLine.RemovePoint(0);
        PublishPointCount();
        OnLastPointDestruct.Raise();
    }
}

void DestructingTrail::Broke() {
    Engine::Destroy(gameObject());
}

void DestructingTrail::OnDisable() {
    if (!m_isSubscribedToLevelEnd) {
        return;
    }
    m_isSubscribedToLevelEnd = false;
    if (const Engine::Ref<LevelEndSignal> observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Remove(this, &DestructingTrail::Broke);
    }
}

void DestructingTrail::OnValidate() {
    if (!(m_approximationAmount >= 0.0f)) {
        m_approximationAmount = 0.0f;
    }
    if (!(m_lifeTime >= 0.0)) {
        m_lifeTime = 0.0;
    }
    m_blackHoleToCreatePhysicsInformation.OnValidate();
}

void DestructingTrail::PublishPointCount() const {
    Engine::Stats::Set("trail_points", m_polyLine.GetLength());
}

glm::vec2 DestructingTrail::CarPointInPlane() const {
    const glm::vec3 position = m_transform->position();
    return {position.x, position.z};
}

} // namespace Brimvale::Core::GamePlay
