// The world's edge round the play plane: it frames the plane on every side and below, and it is
// looks only, so a car driving off the plane still falls and the plane's bounds stay its own.

#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"
#include "scenes/pieces/play_plane.h"
#include "scenes/pieces/world_edge.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

class WorldEdgeTest : public Testing::PhysicsTest {};

TEST_F(WorldEdgeTest, FramesThePlaneWithoutTouchingItsBoundsOrItsPhysics) {
    Scenes::PlaneSettings plane;
    plane.cellsX = 20;
    plane.cellsZ = 10;
    plane.spacing = 2.0f;
    plane.minX = -30.0f;
    plane.minZ = 5.0f;
    const Scenes::WorldEdgeSettings edge;
    Engine::GameObject* root = nullptr;
    Engine::Bounds alone;
    LoadScene([&] { Scenes::BuildPlayPlane(plane); });
    alone = PlaneOfCarTravellingDestructor::GetInstance()->planeMeshCollider()->bounds();
    LoadScene([&] {
        Scenes::BuildPlayPlane(plane);
        root = &Scenes::BuildWorldEdge(plane, edge);
    });
    const Engine::Bounds bounds =
        PlaneOfCarTravellingDestructor::GetInstance()->planeMeshCollider()->bounds();
    EXPECT_EQ(bounds, alone);
    EXPECT_TRUE(root->GetComponentsInChildren<Engine::Collider>(true).empty());
    EXPECT_NE(root->layer(), Engine::Layers::NameToLayer("Plane"));

    auto piece = [&](const char* name) {
        const Engine::Transform* t = root->transform().Find(name);
        EXPECT_NE(t, nullptr) << name;
        return t != nullptr ? t->gameObject().GetComponent<Engine::MeshFilter>()->mesh->bounds()
                            : Engine::Bounds{};
    };
    const Engine::Bounds kerb = piece("Kerb");
    const Engine::Bounds cliff = piece("Cliff");
    const Engine::Bounds water = piece("Water");
    // The kerb runs just outside every side, standing on the ground.
    const glm::vec3 low = bounds.min(), high = bounds.max();
    EXPECT_NEAR(kerb.min().x, low.x - edge.kerbWidth, 1e-3f);
    EXPECT_NEAR(kerb.max().x, high.x + edge.kerbWidth, 1e-3f);
    EXPECT_NEAR(kerb.min().z, low.z - edge.kerbWidth, 1e-3f);
    EXPECT_NEAR(kerb.max().z, high.z + edge.kerbWidth, 1e-3f);
    EXPECT_NEAR(kerb.min().y, 0.0f, 1e-4f);
    EXPECT_NEAR(kerb.max().y, edge.kerbHeight, 1e-4f);
    // The cliff goes from the ground down past the water, which reaches far out.
    EXPECT_NEAR(cliff.max().y, 0.0f, 1e-4f);
    EXPECT_LT(cliff.min().y, -edge.waterDepth);
    EXPECT_NEAR(water.max().y, -edge.waterDepth, 1e-4f);
    EXPECT_LT(water.min().x, low.x - edge.waterReach + 1.0f);
    EXPECT_GT(water.max().z, high.z + edge.waterReach - 1.0f);

    // A car-sized body dropped just past the edge, over the kerb, falls through it.
    Engine::GameObject& box = Engine::GameObject::Create("Box");
    box.transform().SetPosition({high.x + edge.kerbWidth * 0.5f, 1.0f, (low.z + high.z) * 0.5f});
    box.AddComponent<Engine::BoxCollider>().SetSize({1, 1, 1});
    box.AddComponent<Engine::Rigidbody>().SetMass(100.0f);
    Seconds(1.5);
    EXPECT_LT(box.transform().position().y, -edge.waterDepth);
}

// The edge never changes in play: a build with the extent and settings of the last one (the
// level's next attempt) takes the same meshes, so their GPU copies stay; other settings make
// their own.
TEST_F(WorldEdgeTest, ANewBuildOfTheSameEdgeKeepsItsMeshesAndOtherSettingsMakeTheirOwn) {
    Scenes::PlaneSettings plane;
    plane.cellsX = 20;
    plane.cellsZ = 10;
    Scenes::WorldEdgeSettings edge;
    auto meshes = [&] {
        std::vector<Engine::MeshPtr> found;
        LoadScene([&] {
            Engine::GameObject& root = Scenes::BuildWorldEdge(plane, edge);
            for (const char* name : {"Kerb", "Cliff", "Water"}) {
                found.push_back(root.transform()
                                    .Find(name)
                                    ->gameObject()
                                    .GetComponent<Engine::MeshFilter>()
                                    ->mesh);
            }
        });
        return found;
    };
    const std::vector<Engine::MeshPtr> first = meshes();
    EXPECT_EQ(meshes(), first);

    edge.kerbHeight = 0.3f;
    const std::vector<Engine::MeshPtr> higher = meshes();
    EXPECT_NE(higher[0], first[0]);
    EXPECT_NEAR(higher[0]->bounds().max().y, 0.3f, 1e-4f);
    edge = {};
    plane.cellsX = 30;
    const std::vector<Engine::MeshPtr> wider = meshes();
    EXPECT_NEAR(wider[0]->bounds().size().x - first[0]->bounds().size().x, 10.0f * plane.spacing,
                1e-3f);
}

} // namespace
