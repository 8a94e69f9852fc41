// Culling and visibility without any GL: what the wheel views and other game code rely on.

#include "platform/core/layers.h"
#include "render_fixture.h"

namespace Testing {
namespace {

using Engine::Color;
using Engine::GameObject;

// SetUp puts a cube at the origin and a camera ten units before it, looking along positive z.
// LoadScene replaces the scene, so a test that calls it again has to set the pointers it goes on
// to use.
class VisibilityTest : public RenderTest {
protected:
    void SetUp() override {
        LoadScene([this] {
            cube = &AddCube({0, 0, 0}, MakeCube());
            camera = &AddCamera({0, 0, -10}, {0, 0, 0});
        });
    }
    // Both point into the loaded scene, which owns the objects; after another LoadScene the old
    // values must not be followed.
    Engine::MeshRenderer* cube = nullptr;
    Engine::Camera* camera = nullptr;
};

TEST_F(VisibilityTest, WhatTheCameraSeesIsVisibleAndSaysNoGlOnce) {
    Frames(3);
    EXPECT_TRUE(cube->isVisible());
    EXPECT_TRUE(cube->WasVisibleLastFrame());
    // Culling is counted without a context: one camera and one visible cube, yet no draw calls.
    // The log count covers all three frames, so a message repeated per frame would fail here.
    EXPECT_EQ(renderer.lastFrame().cameras, 1);
    EXPECT_EQ(renderer.lastFrame().visible, 1);
    EXPECT_EQ(renderer.lastFrame().drawCalls, 0);
    EXPECT_FALSE(renderer.hasGl());
    EXPECT_EQ(log.Count(Engine::Log::Level::Info,
                        "Renderer: no GL context; frames are culled but not drawn"),
              1);
}

// Each row moves the cube or changes the scene so that the camera no longer draws it.
TEST_F(VisibilityTest, HiddenCases) {
    struct Case {
        const char* what;
        // The rows' generic lambdas get their parameter types from this signature, and each takes
        // both objects even when it changes just one.
        std::function<void(Engine::MeshRenderer&, Engine::Camera&)> change;
    };
    const Case cases[] = {
        {"behind the camera",
         [](auto& c, auto&) {
             // The camera stands at z -10 and looks towards the origin, so z -20 is ten units
             // behind it.
             c.transform().SetPosition({0, 0, -20});
         }},
        {"far off to the side",
         [](auto& c, auto&) {
             c.transform().SetPosition({30, 0, 0});
         }},
        {"beyond the far plane",
         [](auto& c, auto& cam) {
             cam.farClipPlane = 50.0f;
             // z 60 is 70 units from the camera, well past the far plane at 50 even with the
             // cube's own extent.
             c.transform().SetPosition({0, 0, 60});
         }},
        {"nearer than the near plane",
         [](auto& c, auto& cam) {
             cam.nearClipPlane = 5.0f;
             // The near plane lies at z -5 (-10 + 5) and the cube's centre is three units short of
             // it; halving the scale keeps its far side from reaching the plane.
             c.transform().SetPosition({0, 0, -8});
             c.transform().SetLocalScale(glm::vec3(0.5f));
         }},
        {"renderer disabled", [](auto& c, auto&) { c.SetEnabled(false); }},
        {"object inactive", [](auto& c, auto&) { c.gameObject().SetActive(false); }},
        {"camera disabled", [](auto&, auto& cam) { cam.SetEnabled(false); }},
        {"layer masked out",
         [](auto& c, auto& cam) {
             c.gameObject().SetLayer(Engine::Layers::Plane);
             // Clears a single bit, so the camera still draws the other layers.
             cam.cullingMask = ~(1 << Engine::Layers::Plane);
         }},
        {"mesh removed",
         [](auto& c, auto&) {
             // The parameter's type is deduced, so the call needs the template keyword to parse as
             // a member template.
             c.gameObject().template GetComponent<Engine::MeshFilter>()->mesh = nullptr;
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // A row's change would otherwise carry over into the next one, so each row starts from a
        // fresh scene.
        LoadScene([this] {
            cube = &AddCube({0, 0, 0}, MakeCube());
            camera = &AddCamera({0, 0, -10}, {0, 0, 0});
        });
        Frames(1);
        // Seen first, hidden after: without this check a cube that never showed would pass the
        // row.
        ASSERT_TRUE(cube->isVisible());
        row.change(*cube, *camera);
        Frames(1);
        EXPECT_FALSE(cube->isVisible());
    }
}

TEST_F(VisibilityTest, AnyCameraCountsAndLeavingTheViewClearsIt) {
    Engine::MeshRenderer* side = nullptr;
    LoadScene([&] {
        cube = &AddCube({0, 0, 0}, MakeCube());
        side = &AddCube({100, 0, 0}, MakeCube());
        AddCamera({0, 0, -10}, {0, 0, 0});
        AddCamera({100, 0, -10}, {100, 0, 0}, "Untagged");
    });
    Frames(1);
    EXPECT_TRUE(cube->isVisible());
    EXPECT_TRUE(side->isVisible());
    // The cameras stand 100 units apart and each sees just the cube in front of it, which makes
    // two.
    EXPECT_EQ(renderer.lastFrame().visible, 2);

    side->transform().SetPosition({100, 0, -50}); // behind its camera, far from the other
    Frames(1);
    EXPECT_FALSE(side->isVisible());
    EXPECT_TRUE(cube->isVisible());
}

// The bounds come from the vertices: a mesh whose owner moved vertices without recalculating
// its bounds is still culled where it is.
TEST_F(VisibilityTest, BoundsFollowMovedVerticesWithoutRecalculateBounds) {
    // The test keeps its own handle to the mesh, so that it can change the vertices after the cube
    // has gone into the scene.
    auto mesh = MakeCube();
    LoadScene([&] {
        cube = &AddCube({0, 0, 0}, mesh);
        AddCamera({0, 0, -10}, {0, 0, 0});
    });
    std::vector<glm::vec3> moved = mesh->vertices();
    for (glm::vec3& v : moved) {
        v += glm::vec3(0, 0, -30); // behind the camera
    }
    mesh->SetVertices(moved);
    Frames(1);
    EXPECT_FALSE(cube->isVisible());
    // The cube's object stays at the origin, so moving the vertices by -30 puts the centre of the
    // bounds there too.
    EXPECT_NEAR(cube->bounds().center.z, -30.0f, 1e-4f);
}

TEST_F(VisibilityTest, RefusedShrinkOfTheVerticesLeavesTheMeshDrawn) {
    auto mesh = MakeCube();
    LoadScene([&] {
        cube = &AddCube({0, 0, 0}, mesh);
        AddCamera({0, 0, -10}, {0, 0, 0});
    });
    // Fewer vertices than the triangles use are refused, so nothing past the end is ever read.
    EXPECT_FALSE(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    Frames(2);
    EXPECT_TRUE(cube->isVisible());
}

TEST_F(VisibilityTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    Engine::Camera* untagged = nullptr;
    Engine::Camera* second = nullptr;
    LoadScene([&] {
        // Comes first in the scene, so a choice by order alone, without the tag, would pick it.
        untagged = &AddCamera({0, 0, -10}, {0, 0, 0}, "Untagged");
        camera = &AddCamera({0, 0, -10}, {0, 0, 0});
        second = &AddCamera({0, 0, -10}, {0, 0, 0});
    });
    EXPECT_EQ(Engine::Camera::main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Engine::Camera::main(), second);
    Engine::Destroy(second->gameObject());
    // No frame runs after Destroy, so the camera has to leave the lookup at once.
    EXPECT_EQ(Engine::Camera::main(), nullptr);
    // The disabled camera still exists but is not listed either.
    EXPECT_EQ(Engine::Camera::allCameras(), std::vector<Engine::Camera*>{untagged});
}

TEST_F(VisibilityTest, NothingIsKeptForMeshesOfUnloadedScenes) {
    LoadScene([] {
        for (int i = 0; i < 20; ++i) {
            // MakeCube is called for each cube, so the cache has twenty separate meshes to hold.
            AddCube({static_cast<float>(i), 0, 0}, MakeCube());
        }
        AddCamera({0, 0, -10}, {0, 0, 0});
    });
    Frames(1);
    EXPECT_EQ(renderer.cachedMeshCount(), 20);
    LoadScene([] { AddCamera({0, 0, -10}, {0, 0, 0}); }, "Empty");
    Frames(2);
    EXPECT_EQ(renderer.cachedMeshCount(), 0);
}

} // namespace
} // namespace Testing
