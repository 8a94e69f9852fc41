// The drawn pit: its walls start on the hole's outline, never outside it, while the cut mesh the
// collider and the next cut use stays as the kernel left it.

#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/pieces/pit_rim_look.h"
#include "scenes/pieces/play_plane.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

// Inside the ring or within `tolerance` of its boundary.
bool InsideOrOn(const std::vector<glm::vec2>& ring, glm::vec2 p, float tolerance) {
    bool inside = false;
    float nearest = 1e9f;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::vec2 a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
        const glm::vec2 ab = b - a;
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        nearest = std::min(nearest, glm::length(a + ab * t - p));
    }
    return inside || nearest <= tolerance;
}

class PitRimLookTest : public Testing::PhysicsTest {
protected:
    PlaneOfCarTravellingDestructor& LoadPlane() {
        Scenes::PlaneSettings settings;
        settings.minX = -20.0f;
        settings.minZ = -20.0f;
        settings.cellsX = 20;
        settings.cellsZ = 20;
        settings.spacing = 2.0f;
        settings.holesDepth = 30.0f;
        PlaneOfCarTravellingDestructor* plane = nullptr;
        LoadScene([&] { plane = &Scenes::BuildPlayPlane(settings); });
        return *plane;
    }
};

std::vector<glm::vec2> Ring(glm::vec2 centre, float radius, float wobble, int points = 29) {
    std::vector<glm::vec2> ring;
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
        const float r = radius + wobble * std::sin(3.0f * a);
        ring.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return ring;
}

// A look that follows the cuts one by one draws again only round each, and ends where a look
// that draws the last state whole in one go ends, to the bit: overlapping holes, a hole cut
// under one already there, a ring that lowers no vertex but passes the old rim.
TEST_F(PitRimLookTest, FollowingEachCutDrawsWhatOneRedrawOfAllDraws) {
    const std::vector<std::vector<glm::vec2>> rings{
        Ring({-1.3f, 0.7f}, 7.3f, 0.9f), Ring({6.1f, -4.4f}, 4.6f, 0.5f),
        Ring({-2.0f, 1.0f}, 2.5f, 0.3f), Ring({6.9f, 0.9f}, 0.35f, 0.0f, 5),
        Ring({-14.0f, 13.0f}, 3.1f, 0.4f)};
    PlaneOfCarTravellingDestructor* plane = &LoadPlane();
    auto* look = plane->gameObject().GetComponent<Scenes::PitRimLook>();
    Frames(15); // the look starts following once the load is over
    const std::size_t count = look->drawnMesh()->vertices().size();
    for (const auto& ring : rings) {
        const std::uint64_t before = look->drawnMesh()->version();
        look->AddOutline(ring);
        plane->DestructPlane(ring);
        Frames(1);
        const auto redrawn = look->drawnMesh()->MovedSince(before);
        ASSERT_TRUE(redrawn);
        EXPECT_LT(redrawn->end - redrawn->first, count / 2) << "drawn again round the cut only";
    }
    const std::vector<glm::vec3> followed = look->drawnMesh()->vertices();

    plane = &LoadPlane();
    look = plane->gameObject().GetComponent<Scenes::PitRimLook>();
    for (const auto& ring : rings) {
        look->AddOutline(ring);
        plane->DestructPlane(ring);
    }
    Frames(1);
    EXPECT_EQ(followed, look->drawnMesh()->vertices());
}

TEST_F(PitRimLookTest, WallsStartOnTheOutlineAndTheCutMeshStaysTheKernels) {
    PlaneOfCarTravellingDestructor* plane = &LoadPlane();
    auto* look = plane->gameObject().GetComponent<Scenes::PitRimLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->drawnMesh(), plane->planeMesh()) << "the look draws its own copy";
    EXPECT_EQ(plane->gameObject().GetComponent<Engine::MeshFilter>()->mesh, look->drawnMesh());

    // Two overlapping wobbly loops, off the grid's lines, as trails draw them.
    std::vector<std::vector<glm::vec2>> rings(2);
    for (int i = 0; i < 29; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 29.0f;
        const float r = 7.3f + 0.9f * std::sin(3.0f * a);
        rings[0].emplace_back(-1.3f + r * std::cos(a), 0.7f + r * std::sin(a));
        rings[1].emplace_back(6.1f + 5.2f * std::cos(a), -4.4f + 4.1f * std::sin(a));
    }
    for (const auto& ring : rings) {
        look->AddOutline(ring);
        plane->DestructPlane(ring);
    }
    const std::vector<glm::vec3> cut = plane->planeMesh()->vertices();
    Frames(1);
    EXPECT_EQ(plane->planeMesh()->vertices(), cut);

    const Engine::Mesh& drawn = *look->drawnMesh();
    const std::vector<std::int32_t>& triangles = drawn.triangles();
    int walls = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        bool wall = false;
        for (int k = 0; k < 3; ++k) {
            wall |= drawn.vertices()[static_cast<size_t>(triangles[t + k])].y < -0.5f;
        }
        if (!wall) {
            continue;
        }
        ++walls;
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& v = drawn.vertices()[static_cast<size_t>(triangles[t + k])];
            EXPECT_TRUE(InsideOrOn(rings[0], {v.x, v.z}, 1e-3f) ||
                        InsideOrOn(rings[1], {v.x, v.z}, 1e-3f))
                << "wall corner (" << v.x << ", " << v.y << ", " << v.z << ") past the outlines";
        }
    }
    EXPECT_GT(walls, 50);
    // Heights are the cut's: only the rim's ground vertices moved, and only sideways.
    for (size_t i = 0; i < cut.size(); ++i) {
        EXPECT_EQ(drawn.vertices()[i].y, cut[i].y) << i;
    }
}

} // namespace
