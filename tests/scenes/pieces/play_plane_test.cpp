// The play plane piece as the level scenes build it: where it lies, how it looks, and that a cut
// drops the ground a car stands on.

#include "car/four_wheel_car.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/grid_mesh.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/pieces/play_plane.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

// Each test builds the plane through Scenes::BuildPlayPlane in a loaded scene, then reads the
// plane's own mesh or casts a ray at its collider. Each ray here is cast after a frame has run
// since the build or the cut before it.
class PlayPlaneTest : public Testing::PhysicsTest {
protected:
    // The builder runs inside LoadScene, which must call it before returning because the pointer
    // is dereferenced straight after. Take the reference anew after each Load, as the loop over
    // attempts does.
    PlaneOfCarTravellingDestructor& Load(const Scenes::PlaneSettings& settings = {}) {
        PlaneOfCarTravellingDestructor* plane = nullptr;
        LoadScene([&] { plane = &Scenes::BuildPlayPlane(settings); });
        return *plane;
    }
    // Where a ray straight down from 5 m above (x, z) meets the plane; -1000 for no hit.
    static float GroundAt(float x, float z) {
        // The ray starts at y = 5 and is 100 m long, so it ends at y = -95. A miss returns -1000,
        // far below any height it can hit, so no EXPECT_NEAR here can mistake a miss for ground.
        // The mask keeps objects on other layers from answering.
        Engine::RaycastHit hit;
        if (!Engine::Physics::Raycast({x, 5.0f, z}, {0, -1, 0}, 100.0f,
                                      Engine::Layers::GetMask({"Plane"}), hit)) {
            return -1000.0f;
        }
        return hit.point.y;
    }
};

TEST_F(PlayPlaneTest, CoversTheSpawnAreaWithAMarginAtTheOriginOnThePlaneLayer) {
    PlaneOfCarTravellingDestructor& plane = Load();
    const Engine::GameObject& object = plane.gameObject();
    EXPECT_EQ(object.layer(), Engine::Layers::NameToLayer("Plane"));
    // The object sits at the origin, unrotated and unscaled, so the mesh's own bounds can be
    // compared below with world coordinates without a transform.
    EXPECT_EQ(object.transform().position(), glm::vec3(0.0f));
    EXPECT_EQ(object.transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(object.transform().lossyScale(), glm::vec3(1.0f));
    EXPECT_EQ(PlaneOfCarTravellingDestructor::GetInstance().Get(), &plane);

    const Engine::Mesh& mesh = *plane.planeMesh();
    // A row of 400 cells needs 401 vertices, one more than its cells, hence 401 * 401 = 160801.
    EXPECT_EQ(mesh.vertexCount(), 401 * 401) << "400 m a side at 1 m";
    const Engine::Bounds& box = mesh.bounds();
    // At least 35 m of ground beyond the cars' spawn box on every side.
    constexpr float minX = FourWheelCar::kSpawnMinX, maxX = FourWheelCar::kSpawnEndX - 1;
    constexpr float minZ = FourWheelCar::kSpawnMinZ, maxZ = FourWheelCar::kSpawnEndZ - 1;
    EXPECT_LE(box.min().x, minX - 35.0f);
    EXPECT_GE(box.max().x, maxX + 35.0f);
    EXPECT_LE(box.min().z, minZ - 35.0f);
    EXPECT_GE(box.max().z, maxZ + 35.0f);
    EXPECT_EQ(box.min().y, 0.0f) << "flat, above the -0.5 m a black hole reads as a hole";
    EXPECT_EQ(box.max().y, 0.0f);

    // An assertion, not an expectation: the next line dereferences the collider.
    ASSERT_NE(plane.planeMeshCollider(), nullptr);
    EXPECT_EQ(plane.planeMeshCollider()->sharedMesh(), plane.planeMesh());
    Frames(1);
    // Opposite corners of the spawn box are probed by ray, which shows that the collider has
    // ground there and not just the rendered mesh.
    EXPECT_NEAR(GroundAt(minX, minZ), 0.0f, 1e-3f);
    EXPECT_NEAR(GroundAt(maxX, maxZ), 0.0f, 1e-3f);
}

TEST_F(PlayPlaneTest, TheGroundIsSandWithAFaintGridAndPitsAreDark) {
    const Scenes::PlaneSettings settings;
    PlaneOfCarTravellingDestructor& plane = Load(settings);
    const auto* look = plane.gameObject().GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(look, nullptr);
    const Engine::Material& material = look->material;
    EXPECT_EQ(material.color, settings.groundColor);
    EXPECT_TRUE(material.grid.enabled);
    EXPECT_GT(material.grid.color.a, 0.0f);
    EXPECT_LE(material.grid.color.a, 0.25f) << "a faint grid, not paper";
    ASSERT_TRUE(material.depthTint.enabled);
    // The tint has to begin below y = 0, or the uncut plane, which lies exactly at 0, would be
    // darkened too.
    EXPECT_LT(material.depthTint.surfaceY, 0.0f) << "the intact ground keeps its colour";
    EXPECT_LE(material.depthTint.depth, settings.holesDepth) << "full dark at the pit's floor";
    auto luminance = [](const Engine::Color& c) { return 0.2f * c.r + 0.7f * c.g + 0.1f * c.b; };
    // The pit colour must have under a tenth of the ground's brightness: for ground at 0.8 it must
    // stay below 0.08. The weights add up to 1, so white gives 1.
    EXPECT_LT(luminance(material.depthTint.color), 0.1f * luminance(material.color));
    EXPECT_FALSE(look->castShadows);
}

TEST_F(PlayPlaneTest, ACutDropsTheGroundInsideTheLoopByTheHoleDepth) {
    Scenes::PlaneSettings settings;
    // The tests that cut ask for the CPU backend; those that only read an uncut plane keep the
    // default.
    settings.backend = Engine::ComputeBackend::Cpu;
    PlaneOfCarTravellingDestructor& plane = Load(settings);
    Frames(1);
    std::vector<glm::vec2> loop;
    // A ring of 64 points, radius 10, round (-200, 200), where a point's second component is world
    // z: i = 0 gives (-190, 200) and i = 16 gives (-200, 210). The first point is not repeated at
    // the end, so DestructPlane has to close the loop itself.
    for (int i = 0; i < 64; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 64.0f;
        loop.emplace_back(-200.0f + 10.0f * std::cos(angle), 200.0f + 10.0f * std::sin(angle));
    }
    plane.DestructPlane(loop);
    Frames(1);
    EXPECT_NEAR(GroundAt(-200.0f, 200.0f), -settings.holesDepth, 1e-2f);
    // The ring ends at z = 210 here. With cells of 1 m, z = 212 is clear of those the ring
    // crosses, whose triangles may slope down into the pit.
    EXPECT_NEAR(GroundAt(-200.0f, 212.0f), 0.0f, 1e-3f) << "outside the loop";
    EXPECT_NEAR(GroundAt(-100.0f, 100.0f), 0.0f, 1e-3f);
}

// Every attempt at a level builds its plane again: the holes of the last one never show in the
// next, and a plane with other settings is its own grid.
TEST_F(PlayPlaneTest, EachBuildStartsUncutWhateverTheLastOneCut) {
    Scenes::PlaneSettings settings;
    settings.cellsX = 40;
    settings.cellsZ = 30;
    settings.minX = -20.0f;
    settings.minZ = -15.0f;
    settings.backend = Engine::ComputeBackend::Cpu;
    // The reference grid is made once, before the first cut, from the same numbers as the
    // settings, and each attempt is compared with it.
    const Engine::MeshPtr fresh =
        Engine::GridMesh(40, 30, settings.spacing, {-20.0f, -15.0f}, settings.name);
    std::vector<glm::vec2> loop;
    for (int i = 0; i < 32; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 32.0f;
        loop.emplace_back(5.0f * std::cos(angle), 5.0f * std::sin(angle));
    }
    // The first pass has no cut behind it; the second and third each follow a pass that cut the
    // same loop, so a hole carried over would show there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        PlaneOfCarTravellingDestructor& plane = Load(settings);
        Frames(1);
        EXPECT_EQ(plane.planeMesh()->vertices(), fresh->vertices());
        EXPECT_EQ(plane.planeMesh()->triangles(), fresh->triangles());
        EXPECT_EQ(plane.planeMesh()->bounds(), fresh->bounds());
        // The ray checks the collider as well: restored vertices alone would not prove that
        // physics has lost the old hole.
        EXPECT_NEAR(GroundAt(0.0f, 0.0f), 0.0f, 1e-3f);
        plane.DestructPlane(loop);
        Frames(1);
        EXPECT_NEAR(GroundAt(0.0f, 0.0f), -settings.holesDepth, 1e-2f);
    }
    // Only the spacing changes. Both grids have 41 * 31 = 1271 vertices, so a count could not tell
    // them apart and the positions are compared. At 0.5 m the plane runs from -20 to 0 along x and
    // from -15 to 0 along z.
    settings.spacing = 0.5f;
    const PlaneOfCarTravellingDestructor& finer = Load(settings);
    EXPECT_EQ(finer.planeMesh()->vertices(),
              Engine::GridMesh(40, 30, 0.5f, {-20.0f, -15.0f}, settings.name)->vertices());
}

TEST_F(PlayPlaneTest, SettingsThatMakeNoGridAreReportedAndGiveOneCell) {
    struct Row {
        int cellsX;
        int cellsZ;
        float spacing;
        const char* error;
    };
    // Each row has one bad value and the part of the message that must name it. NaN has its own
    // row because each ordered comparison with it is false, so a check such as spacing <= 0 would
    // let it through.
    const Row rows[] = {
        {0, 10, 1.0f, "cells along x"},
        {10, -3, 1.0f, "cells along z"},
        {10, 1000000, 1.0f, "cells along z"}, // a typo that would take gigabytes
        {10, 10, 0.0f, "spacing"},
        {10, 10, std::nanf(""), "spacing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        Scenes::PlaneSettings settings;
        settings.cellsX = row.cellsX;
        settings.cellsZ = row.cellsZ;
        settings.spacing = row.spacing;
        // Errors are counted as a difference because two rows look for the same word, "spacing";
        // the setting must be reported exactly once per build.
        const int before = ErrorsContaining(row.error);
        PlaneOfCarTravellingDestructor& plane = Load(settings);
        EXPECT_EQ(ErrorsContaining(row.error), before + 1);
        // Each axis falls back by itself: a count outside 1 to 2048 becomes one cell, which is 2
        // vertices. So {0, 10} gives 2 * 11 = 22 vertices, while the rows with a bad spacing keep
        // their counts and give 11 * 11 = 121.
        const int columns = row.cellsX >= 1 && row.cellsX <= 2048 ? row.cellsX + 1 : 2;
        const int rowsOfVertices = row.cellsZ >= 1 && row.cellsZ <= 2048 ? row.cellsZ + 1 : 2;
        EXPECT_EQ(plane.planeMesh()->vertexCount(), columns * rowsOfVertices);
    }
}

} // namespace
