// The game's own values at work: a car's trail closes a loop round loose bodies on the play
// plane; what stands over the hole is pulled in, shrinks and drops, what stands beside it stays.

#include "plane/plane_stats.h"
#include "plane/trail_fixture.h"
#include "plane/trail_settings.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace Brimvale::Core::GamePlay {

namespace {

using glm::vec2;
using glm::vec3;

constexpr float kCarOriginHeight = 0.59f; // the game's car rides this high
constexpr float kCruiseStep = 0.4f;       // m per physics step: 20 m/s

// East along z = -10 from x = -14, then counterclockwise round the origin on a circle widening
// from 10 m to 11 m, so it comes back across the first run: a loop about 21 m across.
std::vector<vec3> CarPath() {
    std::vector<vec3> path;
    for (float x = -14.0f; x < 0.0f; x += kCruiseStep) {
        path.emplace_back(x, kCarOriginHeight, -10.0f);
    }
    for (float turned = 0.0f; turned < 2.5f * std::numbers::pi_v<float>;
         turned += kCruiseStep / 10.0f) {
        const float angle = -0.5f * std::numbers::pi_v<float> + turned;
        const float radius = 10.0f + turned / (2.0f * std::numbers::pi_v<float>);
        path.emplace_back(radius * std::cos(angle), kCarOriginHeight, radius * std::sin(angle));
    }
    return path;
}

vec2 Flat(const vec3& point) {
    return {point.x, point.z};
}

struct Loose {
    std::string name;
    vec3 position;
    vec3 size;
    float mass;
    float drag;
    Engine::Rigidbody* body = nullptr;
    vec3 settled{0.0f};
};

class BlackHoleSwallowTest : public Testing::TrailTest {
protected:
    void Build() {
        LoadScene([&] {
            AddPlane(60, settings.planeVertexSpacing, settings.holesDepth);
            car = &Engine::GameObject::Create("Car");
            car->transform().SetPosition(CarPath().front());
            trail =
                BuildDestructingTrail(car->transform(), settings).GetComponent<DestructingTrail>();
            for (Loose* group : {swallowed, beside}) {
                for (int i = 0; i < 3; ++i) {
                    Loose& loose = group[i];
                    auto& object = Engine::GameObject::Create(loose.name);
                    object.transform().SetPosition(loose.position);
                    object.AddComponent<Engine::BoxCollider>().SetSize(loose.size);
                    loose.body = &object.AddComponent<Engine::Rigidbody>();
                    loose.body->SetMass(loose.mass);
                    loose.body->SetDrag(loose.drag);
                }
            }
        });
    }

    TrailSettings settings;
    Engine::GameObject* car = nullptr;
    DestructingTrail* trail = nullptr;
    Loose swallowed[3] = {
        {"crate in the middle", {0.0f, 0.5f, 0.0f}, vec3(1.0f), 60.0f, 0.0f},
        // The game's car body, with its drag, which slows any fall to 33 m/s.
        {"parked car", {3.0f, 0.3f, 4.0f}, {1.7f, 0.55f, 3.9f}, 1200.0f, 0.3f},
        {"crate near the rim", {-7.5f, 0.5f, 0.0f}, vec3(1.0f), 60.0f, 0.0f},
    };
    // Just off the cut: more than a grid cell's diagonal (2.8 m) outside the outline, where the
    // rim's slope ends, and inside the black hole's search sphere.
    Loose beside[3] = {
        {"crate east", {13.5f, 0.5f, 0.0f}, vec3(1.0f), 60.0f, 0.0f},
        {"crate north", {0.0f, 0.5f, 14.0f}, vec3(1.0f), 60.0f, 0.0f},
        {"car north-west", {-11.5f, 0.3f, 11.5f}, {1.7f, 0.55f, 3.9f}, 1200.0f, 0.3f},
    };
};

TEST_F(BlackHoleSwallowTest, WhatStandsOverAFreshHoleIsPulledInShrinksAndDropsTwentyMetres) {
    Build();
    WaitForSetUp(*trail);
    Seconds(1.0); // everything settles on the plane
    for (Loose* group : {swallowed, beside}) {
        for (int i = 0; i < 3; ++i) {
            group[i].settled = group[i].body->position();
        }
    }
    int holes = 0;
    vec2 middle{0.0f};
    trail->OnBlackHoleMake.Add([&](BlackHole& hole, const std::vector<vec2>&) {
        ++holes;
        middle = {hole.center().x, hole.center().z};
    });
    for (const vec3& position : CarPath()) {
        car->transform().SetPosition(position);
        Frames(1);
        if (holes > 0) {
            break;
        }
    }
    ASSERT_EQ(holes, 1);
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 1.0);

    const int stepsIn3s = static_cast<int>(3.0f / Engine::Time::kFixedDeltaTime);
    int droppedAt[3] = {-1, -1, -1};
    float scaleAfter1s[3] = {1.0f, 1.0f, 1.0f};
    float offMiddleAfter1s[3] = {0.0f, 0.0f, 0.0f};
    for (int step = 1; step <= stepsIn3s; ++step) {
        Frames(1);
        for (int i = 0; i < 3; ++i) {
            const Engine::Rigidbody& body = *swallowed[i].body;
            if (droppedAt[i] < 0 && body.position().y < -kSwallowedDepth) {
                droppedAt[i] = step;
            }
            if (step == 50) {
                scaleAfter1s[i] = body.transform().localScale().x;
                offMiddleAfter1s[i] = glm::distance(Flat(body.position()), middle);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Loose& loose = swallowed[i];
        EXPECT_GT(droppedAt[i], 0) << loose.name << " is at " << loose.body->position().y;
        EXPECT_LT(scaleAfter1s[i], 0.5f) << loose.name;
        // Drawn towards the middle, not only down.
        if (i > 0) {
            EXPECT_LT(offMiddleAfter1s[i], glm::distance(Flat(loose.settled), middle) - 0.3f)
                << loose.name;
        }
    }
    for (const Loose& loose : beside) {
        EXPECT_LT(glm::distance(loose.body->position(), loose.settled), 0.01f) << loose.name;
        EXPECT_EQ(loose.body->transform().localScale(), vec3(1.0f)) << loose.name;
    }
    EXPECT_EQ(CountBodiesBelowPlane(0.0f), 3);
    PublishBodiesBelowPlane(0.0f);
    EXPECT_EQ(Engine::Stats::Get("bodies_below_plane"), 3.0);
    EXPECT_EQ(world.nonFiniteResets(), 0);
}

} // namespace
} // namespace Brimvale::Core::GamePlay
