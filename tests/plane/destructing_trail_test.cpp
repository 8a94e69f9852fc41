#include "level/level_state_observer_access.h"
#include "plane/trail_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace Brimvale::Core::GamePlay {

namespace {

using glm::vec2;
using glm::vec3;

// Everything the trail tells its subscribers.
struct Recorder {
    explicit Recorder(DestructingTrail& trail,
                      const PlaneOfCarTravellingDestructor* plane = nullptr) {
        trail.OnNewPoint.Add([this](vec3 point) { newPoints.push_back(point); });
        trail.OnLastPointDestruct.Add(
            [this] { expirySteps.push_back(Engine::Runtime::Current().fixedStepCount()); });
        trail.OnBlackHoleMake.Add([this, plane](BlackHole& hole, const std::vector<vec2>& polygon) {
            holes.push_back(&hole);
            polygons.push_back(polygon);
            loweredWhenAnnounced.push_back(
                plane != nullptr ? Testing::LoweredVertices(*plane->planeMesh()) : -1);
        });
    }
    std::vector<vec3> newPoints;
    std::vector<std::int64_t> expirySteps;
    std::vector<BlackHole*> holes;
    std::vector<std::vector<vec2>> polygons;
    std::vector<int> loweredWhenAnnounced;
};

vec2 Flat(const vec3& point) {
    return {point.x, point.z};
}

// A straight run east along z = -8, then a widening circle round the origin, counterclockwise,
// that comes back across the run about 3.7 m before its end: one clean crossing.
std::vector<vec3> LoopPath() {
    std::vector<vec3> path;
    for (float x = -8.5f; x <= 0.0f; x += 1.5f) {
        path.emplace_back(x, 0.5f, -8.0f);
    }
    const float step = 1.5f / 8.0f; // radians: 1.5 m of arc
    for (float turned = step; turned < 2.0f * std::numbers::pi_v<float> + 1.0f; turned += step) {
        const float angle = -0.5f * std::numbers::pi_v<float> + turned;
        const float radius = 8.0f + turned / (2.0f * std::numbers::pi_v<float>);
        path.emplace_back(radius * std::cos(angle), 0.5f, radius * std::sin(angle));
    }
    return path;
}

class DestructingTrailTest : public Testing::TrailTest {};

TEST_F(DestructingTrailTest, NothingHappensUntilTheSetUpOneSecondAfterStart) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(20, 1.0f, 10.0f);
        trail = &AddTrail({0, 0.5f, 0}, 1.0f, 0.5); // a lifetime shorter than the wait
    });
    Recorder recorder(*trail);
    for (int frame = 1; frame <= 49; ++frame) { // 0.98 s
        StepAt(*trail, {5.0f * static_cast<float>(frame), 0.5f, 0.0f});
    }
    EXPECT_FALSE(trail->isStarted());
    EXPECT_EQ(trail->polyLine().GetLength(), 0);
    EXPECT_TRUE(recorder.newPoints.empty());
    EXPECT_TRUE(recorder.expirySteps.empty());

    WaitForSetUp(*trail);
    ASSERT_EQ(trail->polyLine().GetLength(), 1);
    EXPECT_EQ(trail->polyLine().GetPoint(0), vec2(245.0f, 0.0f)); // where the car is then
    EXPECT_EQ(trail->polyLine().GetTimeOfCreatingOfPoint(0), 0.0);
    EXPECT_TRUE(recorder.newPoints.empty()); // the first point is not announced

    // Timed 0, it is already older than its half-second life: it goes in the first step, and
    // with it the trail for good, however far the car drives.
    StepAt(*trail, {245.0f, 0.5f, 0.0f});
    EXPECT_EQ(trail->polyLine().GetLength(), 0);
    EXPECT_EQ(recorder.expirySteps.size(), 1u);
    for (float x = 250.0f; x < 300.0f; x += 5.0f) {
        StepAt(*trail, {x, 0.5f, 0.0f});
    }
    EXPECT_EQ(trail->polyLine().GetLength(), 0);
    EXPECT_TRUE(recorder.newPoints.empty());
}

TEST_F(DestructingTrailTest, APointNeedsMoreThanTheSamplingDistanceAndComesOncePerStep) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(20, 1.0f, 10.0f);
        trail = &AddTrail({0, 0.5f, 0}, 2.0f, 100.0);
    });
    Recorder recorder(*trail);
    WaitForSetUp(*trail);
    struct Case {
        vec3 to;
        int points; // in the trail afterwards
        const char* why;
    };
    const Case cases[] = {
        {{2.0f, 0.5f, 0.0f}, 1, "exactly the sampling distance lays nothing"},
        {{0.0f, 7.0f, 2.0f}, 1, "height is not measured: still 2 m in the plane"},
        {{2.0f, 0.5f, 0.001f}, 2, "a millimetre more lays a point"},
        {{2.0f, 0.5f, 1.5f}, 2, "measured from the newest point, not the first"},
        {{90.0f, 3.0f, 40.0f}, 3, "a jump of 96 m still lays one point"},
    };
    for (const Case& c : cases) {
        StepAt(*trail, c.to);
        EXPECT_EQ(trail->polyLine().GetLength(), c.points) << c.why;
    }
    ASSERT_EQ(recorder.newPoints.size(), 2u);
    EXPECT_EQ(recorder.newPoints[1], vec3(90.0f, 3.0f, 40.0f)); // the full position, height too
    EXPECT_EQ(trail->polyLine().GetPoint(2), vec2(90.0f, 40.0f));
    EXPECT_DOUBLE_EQ(trail->polyLine().GetTimeOfCreatingOfPoint(2),
                     static_cast<double>(Engine::Time::timeSinceLevelLoad()));
    EXPECT_EQ(Engine::Stats::Get("trail_points"), 3.0);
}

TEST_F(DestructingTrailTest, APointAsOldAsItsLifetimeStaysAndExpiresTheStepAfter) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(20, 1.0f, 10.0f);
        trail = &AddTrail({0, 0.5f, 0}, 1.0f, 2.0);
    });
    Recorder recorder(*trail);
    constexpr double kFrame = 0.0625; // exact in binary: the clock lands on 2.0 exactly
    for (int i = 0; i < 40 && !trail->isStarted(); ++i) {
        Frames(1, kFrame);
    }
    ASSERT_TRUE(trail->isStarted());
    while (Engine::Time::timeSinceLevelLoad() < 2.0f) {
        Frames(1, kFrame);
    }
    ASSERT_EQ(Engine::Time::timeSinceLevelLoad(), 2.0f);
    EXPECT_EQ(trail->polyLine().GetLength(), 1); // age 2.0 = lifetime: not expired
    Frames(1, kFrame);
    EXPECT_EQ(trail->polyLine().GetLength(), 0);
    EXPECT_EQ(recorder.expirySteps.size(), 1u);
}

TEST_F(DestructingTrailTest, ExpiredPointsDrainOnePerStep) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(20, 1.0f, 10.0f);
        trail = &AddTrail({0, 0.5f, 0}, 1.0f, 1.5);
    });
    Recorder recorder(*trail);
    WaitForSetUp(*trail);
    for (int i = 1; i <= 3; ++i) {
        StepAt(*trail, {3.0f * static_cast<float>(i), 0.5f, 0.0f});
    }
    ASSERT_EQ(trail->polyLine().GetLength(), 4);
    const double firstLaid = trail->polyLine().GetTimeOfCreatingOfPoint(1);
    const double lastLaid = trail->polyLine().GetTimeOfCreatingOfPoint(3);
    // Up to a moment from which one long frame passes the expiry of all three laid points: its
    // five steps all run at the frame's time, so all three are overdue in its first step.
    while (static_cast<double>(Engine::Time::timeSinceLevelLoad()) + 0.1 <= lastLaid + 1.5 + 1e-3) {
        Frames(1);
    }
    ASSERT_LT(static_cast<double>(Engine::Time::timeSinceLevelLoad()), firstLaid + 1.5);
    ASSERT_EQ(trail->polyLine().GetLength(), 3); // only the set-up point, timed 0, is gone
    const size_t before = recorder.expirySteps.size();
    const std::int64_t firstStep = runtime.fixedStepCount();
    Frames(1, 0.1);
    ASSERT_EQ(recorder.expirySteps.size(), before + 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.expirySteps[before + i], firstStep + static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(trail->polyLine().GetLength(), 0);
}

TEST_F(DestructingTrailTest, AClosedLoopMakesABlackHoleThenCutsThePlaneThenRestarts) {
    DestructingTrail* trail = nullptr;
    PlaneOfCarTravellingDestructor* plane = nullptr;
    LoadScene([&] {
        plane = &AddPlane(40, 1.0f, 10.0f);
        trail = &AddTrail({-10.0f, 0.5f, -8.0f}, 1.0f, 30.0);
    });
    Recorder recorder(*trail, plane);
    WaitForSetUp(*trail);
    std::vector<vec2> laid{trail->polyLine().GetPoint(0)};
    size_t pointsBeforeTheLoop = 0;
    vec3 car{0.0f};
    for (const vec3& position : LoopPath()) {
        pointsBeforeTheLoop = recorder.newPoints.size();
        car = position;
        StepAt(*trail, position);
        if (!recorder.holes.empty()) {
            break;
        }
        laid.push_back(Flat(position));
    }
    ASSERT_EQ(recorder.holes.size(), 1u);
    laid.push_back(Flat(car)); // the point that closed the loop, laid and announced
    EXPECT_EQ(recorder.newPoints.size(), pointsBeforeTheLoop + 1);

    // The polygon: the crossed segment's older end, every later point to the car, the crossing.
    const std::vector<vec2>& polygon = recorder.polygons[0];
    ASSERT_GE(polygon.size(), 5u);
    const auto olderEnd = std::find(laid.begin(), laid.end(), polygon.front());
    ASSERT_NE(olderEnd, laid.end());
    std::vector<vec2> expected(olderEnd, laid.end());
    const vec2 crossing = polygon.back();
    expected.push_back(crossing);
    EXPECT_EQ(polygon, expected);
    EXPECT_NEAR(crossing.y, -8.0f, 1e-4f); // on the straight run...
    EXPECT_GT(crossing.x, olderEnd->x);    // ...inside the crossed segment
    EXPECT_LT(crossing.x, (olderEnd + 1)->x);

    // Announced before the cut, made in the same step, with the very same polygon: exactly
    // the vertices inside it went down.
    EXPECT_EQ(recorder.loweredWhenAnnounced[0], 0);
    EXPECT_GT(Testing::LoweredVertices(*plane->planeMesh()), 100);
    for (const vec3& vertex : plane->planeMesh()->vertices()) {
        const bool inside = PlaneDestructionKernel::IsInsidePolygon(Flat(vertex), polygon);
        EXPECT_EQ(vertex.y, inside ? -10.0f : 0.0f) << vertex.x << ", " << vertex.z;
    }
    BlackHole& hole = *recorder.holes[0];
    EXPECT_EQ(hole.transform().position(), car);
    EXPECT_FALSE(hole.gameObject().transform().parent());

    // Afresh: one point at the car, timed now.
    ASSERT_EQ(trail->polyLine().GetLength(), 1);
    EXPECT_EQ(trail->polyLine().GetPoint(0), Flat(car));
    EXPECT_DOUBLE_EQ(trail->polyLine().GetTimeOfCreatingOfPoint(0),
                     static_cast<double>(Engine::Time::timeSinceLevelLoad()));
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 1.0);
    EXPECT_EQ(Engine::Stats::Get("black_holes"), 1.0);
    EXPECT_EQ(Engine::Stats::Get("trail_points"), 1.0);

    // The restarted trail goes on: the next point is announced as usual.
    StepAt(*trail, car + vec3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(trail->polyLine().GetLength(), 2);
    EXPECT_EQ(recorder.newPoints.size(), pointsBeforeTheLoop + 2);
}

TEST_F(DestructingTrailTest, TheOldestCrossedSegmentDecidesThePolygon) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(40, 1.0f, 10.0f);
        trail = &AddTrail({0.0f, 0.5f, 0.0f}, 0.5f, 30.0);
    });
    Recorder recorder(*trail);
    WaitForSetUp(*trail);
    // Two runs across, then one long stroke down through both of them.
    const vec3 zigzag[] = {{10.0f, 0.5f, 0.1f},
                           {10.5f, 0.5f, 2.0f},
                           {1.0f, 0.5f, 2.1f},
                           {5.0f, 0.5f, 3.0f},
                           {5.2f, 0.5f, -1.0f}};
    for (const vec3& position : zigzag) {
        StepAt(*trail, position);
    }
    ASSERT_EQ(recorder.polygons.size(), 1u);
    const std::vector<vec2>& polygon = recorder.polygons[0];
    // From the start point (the older end of the first run) over all six points to the crossing.
    ASSERT_EQ(polygon.size(), 7u);
    EXPECT_EQ(polygon[0], vec2(0.0f, 0.0f));
    EXPECT_EQ(polygon[5], vec2(5.2f, -1.0f));
    EXPECT_NEAR(polygon[6].y, 0.01f * polygon[6].x, 1e-4f); // on the first run
}

TEST_F(DestructingTrailTest, WithoutAPlaneALoopIsReportedAndTheTrailGoesOn) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] { trail = &AddTrail({0.0f, 0.5f, 0.0f}, 0.5f, 30.0); });
    Recorder recorder(*trail);
    WaitForSetUp(*trail);
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error, "There aren't plane Of car travelling!"));
    const vec3 zigzag[] = {{10.0f, 0.5f, 0.1f}, {10.5f, 0.5f, 2.0f}, {1.0f, 0.5f, 2.1f},
                           {5.0f, 0.5f, 3.0f},  {5.2f, 0.5f, -1.0f}, {6.0f, 0.5f, -3.0f}};
    for (const vec3& position : zigzag) {
        StepAt(*trail, position);
    }
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "DestructingTrail Trail: a loop closed but there "
                             "is no play plane to cut; no hole is made"));
    EXPECT_TRUE(recorder.holes.empty());
    EXPECT_TRUE(Engine::FindObjectsOfType<BlackHole>().empty());
    EXPECT_EQ(trail->polyLine().GetLength(), 7); // nothing lost, nothing added
    EXPECT_EQ(Renderer(*trail).positionCount(), 6);
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 0.0);
}

TEST_F(DestructingTrailTest, NegativeValuesAreRaisedToZeroByValidation) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        trail = &AddTrail({0.0f, 0.5f, 0.0f}, -1.0f, -2.0);
        trail->m_blackHoleToCreatePhysicsInformation =
            Configurations::BlackHolePhysicsInformation({.radiusOfSuckingBias = -1,
                                                         .mass = -2,
                                                         .heightBias = -3,
                                                         .nonSuckingRadius = -4,
                                                         .suckingCoefficient = -5});
    });
    EXPECT_EQ(trail->m_approximationAmount, 0.0f);
    EXPECT_EQ(trail->m_lifeTime, 0.0);
    const auto& asset = trail->m_blackHoleToCreatePhysicsInformation;
    EXPECT_EQ(asset.RadiusOfSuckingBias(), 0.0f);
    EXPECT_EQ(asset.Mass(), 0.0f);
    EXPECT_EQ(asset.HeightBias(), -3.0f); // a height may lie below the plane
    EXPECT_EQ(asset.RadiusOfNonSucking(), 0.0f);
    EXPECT_EQ(asset.SuckingCoefficient(), 0.0f);
}

TEST_F(DestructingTrailTest, TheLevelsEndDestroysTheTrailAndAnEarlierEndUnsubscribes) {
    DestructingTrail* first = nullptr;
    DestructingTrail* second = nullptr;
    LoadScene([&] {
        AddPlane(20, 1.0f, 10.0f);
        Engine::GameObject::Create("Observer").AddComponent<SignalOnlyLevelStateObserver>();
        first = &AddTrail({0.0f, 0.5f, 0.0f}, 1.0f, 30.0);
        second = &AddTrail({5.0f, 0.5f, 0.0f}, 1.0f, 30.0);
    });
    WaitForSetUp(*first);
    Engine::Ref<LevelStateObserver> observer = LevelStateObserver::GetInstance();
    ASSERT_TRUE(observer);
    EXPECT_EQ(observer->OnLevelEnd.SubscriberCount(), 2);

    Engine::Destroy(second->gameObject()); // with its car, say
    EXPECT_EQ(observer->OnLevelEnd.SubscriberCount(), 1);

    Engine::Ref<Engine::GameObject> trailObject(first->gameObject());
    LevelStateObserverTestAccess::DeclareLevelEnd(*observer);
    EXPECT_TRUE(trailObject.IsAbsent());
    Frames(5); // a destroyed trail does nothing more
}

} // namespace
} // namespace Brimvale::Core::GamePlay
