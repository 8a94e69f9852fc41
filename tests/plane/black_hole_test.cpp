#include "plane/black_hole_physics_information.h"
#include "plane/trail_fixture.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace Brimvale::Core::GamePlay {

namespace {

using Configurations::BlackHolePhysicsInformation;
using glm::vec2;
using glm::vec3;

// A square hole 11 m across round the origin; its vertex mean is the origin exactly.
const std::vector<vec2> kSquare{{-5.5f, -5.5f}, {5.5f, -5.5f}, {5.5f, 5.5f}, {-5.5f, 5.5f}};

class BlackHoleTest : public Testing::TrailTest {
protected:
    // A 40 m plane at 1 m spacing with the square cut `depth` deep.
    void LoadPlaneWithHole(float depth) {
        LoadScene([&] { plane = &AddPlane(40, 1.0f, depth); });
        plane->DestructPlane(kSquare);
    }
    // A weightless 1 m box, so a step's change of velocity is the black hole's pull alone.
    Engine::Rigidbody& Body(const vec3& position, int colliders = 1) {
        auto& object = Engine::GameObject::Create("Body");
        object.transform().SetPosition(position);
        for (int i = 0; i < colliders; ++i) {
            object.AddComponent<Engine::BoxCollider>();
        }
        auto& body = object.AddComponent<Engine::Rigidbody>();
        body.SetUseGravity(false);
        return body;
    }
    BlackHole& Hole(const std::vector<vec2>& polygon, const BlackHolePhysicsInformation& settings) {
        auto& hole = Engine::GameObject::Create().AddComponent<BlackHole>();
        hole.SetupVertices(polygon);
        hole.ConfiguratePhysics(settings);
        return hole;
    }
    static float Scale(const Engine::Rigidbody& body) { return body.transform().localScale().x; }

    PlaneOfCarTravellingDestructor* plane = nullptr;
};

TEST_F(BlackHoleTest, CentreIsTheVertexMeanAndTheRadiusTheFarthestVertex) {
    LoadScene([] {});
    // Four vertices crowd one corner: the mean sits there, not at the area's centroid.
    const std::vector<vec2> polygon{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {10, 0}, {10, 10}, {0, 10}};
    auto& hole = Hole(polygon, BlackHolePhysicsInformation({.radiusOfSuckingBias = 2.5f,
                                                            .mass = 40.0f,
                                                            .heightBias = -7.0f,
                                                            .nonSuckingRadius = 1.5f,
                                                            .suckingCoefficient = 0.9f}));
    EXPECT_NEAR(hole.center().x, 22.0f / 7.0f, 1e-5f);
    EXPECT_NEAR(hole.center().z, 22.0f / 7.0f, 1e-5f);
    EXPECT_EQ(hole.center().y, -7.0f);
    EXPECT_NEAR(hole.suckingRadius(), glm::distance(vec2(10, 10), vec2(22.0f / 7.0f)), 1e-5f);
    EXPECT_EQ(hole.searchRadius(), hole.suckingRadius() + 2.5f);
    EXPECT_EQ(hole.mass(), 40.0f);
    EXPECT_EQ(hole.suckingCoefficient(), 0.9f);
    EXPECT_EQ(hole.nonSuckingRadius(), 1.5f); // carried over from the asset
    EXPECT_EQ(Engine::Stats::Get("black_holes"), 1.0);
}

TEST_F(BlackHoleTest, PullsAndShrinksOnlyBodiesOverTheHole) {
    LoadPlaneWithHole(10.0f);
    Engine::Rigidbody& over = Body({2, 1, 2});
    Engine::Rigidbody& intact = Body({9, 0.5f, 9});   // on the plane, inside the sphere
    Engine::Rigidbody& high = Body({-2, 195.0f, -2}); // 205 m above the floor: beyond the ray
    Engine::Rigidbody& twice = Body({-2, 1, 2}, 2);
    // A body whose only collider sits on a child: that collider's object carries no body.
    Engine::Rigidbody& parent = Body({2, 1, -2}, 0);
    auto& child = Engine::GameObject::Create("Child");
    child.transform().SetParent(&parent.transform(), false);
    child.AddComponent<Engine::BoxCollider>();
    Engine::Rigidbody& atAttractor = Body({0, -3, 0});
    Frames(1);

    const auto settings = BlackHolePhysicsInformation({.radiusOfSuckingBias = 250.0f,
                                                       .mass = 100.0f,
                                                       .heightBias = -3.0f,
                                                       .suckingCoefficient = 0.5f});
    Hole(kSquare, settings);
    Frames(1);
    const vec3 attractor(0, -3, 0);
    const auto expectedPull = [&](const vec3& from) {
        const vec3 toCenter = attractor - from;
        const float distance = glm::length(toCenter);
        return toCenter / distance * (100.0f / (distance * distance)) *
               Engine::Time::kFixedDeltaTime;
    };

    EXPECT_EQ(Scale(over), 0.5f);
    const vec3 pull = expectedPull({2, 1, 2});
    EXPECT_NEAR(glm::distance(over.velocity(), pull), 0.0f, 1e-3f * glm::length(pull));

    EXPECT_EQ(Scale(twice), 0.25f); // once per collider
    const vec3 pullTwice = 2.0f * expectedPull({-2, 1, 2});
    EXPECT_NEAR(glm::distance(twice.velocity(), pullTwice), 0.0f, 1e-3f * glm::length(pullTwice));

    for (const Engine::Rigidbody* untouched : {&intact, &high, &parent}) {
        EXPECT_EQ(Scale(*untouched), 1.0f) << untouched->transform().position().x;
        // Not pulled: a pull here would be about 0.05 m/s after the step.
        EXPECT_LT(glm::length(untouched->velocity()), 1e-5f);
    }
    // At the attractor: shrunk, not pulled, and nothing went non-finite.
    EXPECT_EQ(Scale(atAttractor), 0.5f);
    EXPECT_EQ(atAttractor.velocity(), vec3(0.0f));
    EXPECT_EQ(world.nonFiniteResets(), 0);
}

TEST_F(BlackHoleTest, WithinTheCoreThePullStopsGrowing) {
    LoadPlaneWithHole(10.0f);
    Engine::Rigidbody& close = Body({0, -4, 0}); // 1 m under the attractor
    Engine::Rigidbody& edge = Body({0, -3, 3});  // 3 m to its side
    Frames(1);
    Hole(kSquare, BlackHolePhysicsInformation(
                      {.mass = 100.0f, .heightBias = -3.0f, .suckingCoefficient = 1.0f}));
    Frames(1);
    const float dt = Engine::Time::kFixedDeltaTime;
    // 100 / 2^2 at the core's edge, not 100 / 1^2, and straight up towards the attractor.
    EXPECT_NEAR(close.velocity().y, 25.0f * dt, 1e-4f);
    EXPECT_NEAR(close.velocity().x, 0.0f, 1e-6f);
    // Outside the core the law is the plain inverse square.
    EXPECT_NEAR(edge.velocity().z, -100.0f / 9.0f * dt, 1e-4f);
    EXPECT_EQ(Scale(close), 1.0f); // a coefficient of 1 keeps the size
}

TEST_F(BlackHoleTest, AHoleMustBeDeeperThanHalfAMetre) {
    struct Case {
        float depth;
        bool swallowed;
    };
    for (const Case c : {Case{0.5f, false}, Case{0.6f, true}}) {
        LoadPlaneWithHole(c.depth);
        // 3.125 m above the floor: the ray's hit fraction, 3.125 / 200, is exact in binary.
        Engine::Rigidbody& body = Body({0.5f, 3.125f - c.depth, 0.5f});
        Frames(1);
        Engine::RaycastHit hit;
        ASSERT_TRUE(Engine::Physics::Raycast(body.position(), {0, -1, 0}, BlackHole::kRayLength,
                                             Engine::Layers::GetMask({"Plane"}), hit));
        if (c.depth == 0.5f) {
            ASSERT_EQ(hit.point.y, -0.5f); // the boundary itself, not a rounding next to it
        }
        Hole(kSquare,
             BlackHolePhysicsInformation(
                 {.radiusOfSuckingBias = 10.0f, .mass = 100.0f, .suckingCoefficient = 0.5f}));
        Frames(1);
        EXPECT_EQ(Scale(body), c.swallowed ? 0.5f : 1.0f) << c.depth;
        EXPECT_EQ(glm::length(body.velocity()) > 0.0f, c.swallowed) << c.depth;
    }
}

TEST_F(BlackHoleTest, TheAssetsNonSuckingRadiusSparesBodiesCloseToTheFloor) {
    LoadPlaneWithHole(10.0f);
    Engine::Rigidbody& low = Body({2, -8.5f, 2}); // 1.5 m above the floor
    Engine::Rigidbody& above = Body({-2, -7.0f, -2});
    Frames(1);
    Hole(kSquare, BlackHolePhysicsInformation({.radiusOfSuckingBias = 10.0f,
                                               .mass = 100.0f,
                                               .nonSuckingRadius = 2.0f,
                                               .suckingCoefficient = 0.5f}));
    Frames(1);
    EXPECT_EQ(Scale(low), 1.0f);
    EXPECT_EQ(Scale(above), 0.5f);
}

TEST_F(BlackHoleTest, ACoefficientOfZeroCollapsesABodyAtOnceWithoutBreakingThePhysics) {
    LoadPlaneWithHole(10.0f);
    Engine::Rigidbody& body = Body({1, 2, 1});
    body.SetUseGravity(true);
    Frames(1);
    Hole(kSquare, BlackHolePhysicsInformation({.radiusOfSuckingBias = 10.0f,
                                               .mass = 100.0f,
                                               .heightBias = -3.0f,
                                               .suckingCoefficient = 0.0f}));
    Frames(1);
    EXPECT_EQ(body.transform().localScale(), vec3(0.0f));
    Seconds(2.0);
    const vec3 position = body.position();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) &&
                std::isfinite(position.z));
    EXPECT_EQ(world.nonFiniteResets(), 0);
    for (const auto& entry : log.Entries()) {
        EXPECT_NE(entry.level, Engine::Log::Level::Error) << entry.text;
    }
}

} // namespace
} // namespace Brimvale::Core::GamePlay
