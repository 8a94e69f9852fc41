// The physics layer as game code sees it: bodies land, surfaces rebuild, triggers report once,
// queries respect masks and lengths, shapes follow scale, and nothing turns non-finite.

#include "platform/physics/physics_fixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Engine::BoxCollider;
using Engine::Collider;
using Engine::ForceMode;
using Engine::GameObject;
using Engine::MeshCollider;
using Engine::Rigidbody;
using Engine::SphereCollider;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PhysicsWorldTest : public Testing::PhysicsTest {};

// Counts trigger contacts per other object, as a behaviour on either object hears them.
class TriggerProbe final : public Engine::Behaviour {
public:
    void OnTriggerEnter(Collider& other) override {
        // Keyed by name, so objects that share a name share a count, and two colliders on one
        // object add up under that object. The name is read before the object may be destroyed
        // below.
        ++enters[other.gameObject().name()];
        ++total;
        if (destroyOtherOnEnter) {
            Engine::Destroy(other.gameObject());
        }
    }
    std::map<std::string, int> enters;
    int total = 0;
    bool destroyOtherOnEnter = false;
};

// Scales its object by `factor` in every physics step, as the black hole does.
class Shrinker final : public Engine::Behaviour {
public:
    // The factor compounds: after n physics steps the scale is the starting scale times factor to
    // the power n.
    void FixedUpdate() override { transform().SetLocalScale(transform().localScale() * factor); }
    float factor = 0.98f;
};

TEST_F(PhysicsWorldTest, FallingBodyComesToRestOnABoxAndFallsAsleep) {
    Rigidbody* body = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        body = DynamicBox("Crate", {0.0f, 5.0f, 0.0f}).GetComponent<Rigidbody>();
    });
    Seconds(0.5);
    EXPECT_LT(body->transform().position().y, 5.0f) << "gravity pulls it down";
    EXPECT_LT(body->velocity().y, -1.0f);
    Seconds(4.5);
    // A 1 m box on a top face at height 0 has its centre at 0.5.
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.05f) << "resting on the top face";
    EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 0.05f);
    EXPECT_TRUE(body->IsSleeping());
    body->WakeUp();
    // Checked without a frame in between: waking takes effect at once, not with the next step.
    EXPECT_FALSE(body->IsSleeping());
}

TEST_F(PhysicsWorldTest, AccelerationIgnoresMassAndForceDividesByIt) {
    Rigidbody* light = nullptr;
    Rigidbody* heavy = nullptr;
    Rigidbody* pushed = nullptr;
    LoadScene([&] {
        light = DynamicBox("Light", {0, 0, 0}, 1.0f).GetComponent<Rigidbody>();
        heavy = DynamicBox("Heavy", {5, 0, 0}, 1000.0f).GetComponent<Rigidbody>();
        pushed = DynamicBox("Pushed", {10, 0, 0}, 4.0f).GetComponent<Rigidbody>();
        // With nothing beneath them the bodies would fall; without gravity the pushes are the only
        // thing that moves them. They stand 5 m apart and never touch.
        for (Rigidbody* body : {light, heavy, pushed}) {
            body->SetUseGravity(false);
        }
    });
    for (int step = 0; step < 50; ++step) { // one second of steps, one per frame
        light->AddForce({2, 0, 0}, ForceMode::Acceleration);
        heavy->AddForce({2, 0, 0}, ForceMode::Acceleration);
        // 8 N on 4 kg is 2 m/s², the same acceleration as the other two get directly, so after one
        // second all three move at 2 m/s.
        pushed->AddForce({8, 0, 0}, ForceMode::Force);
        Frames(1);
    }
    EXPECT_NEAR(light->velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(heavy->velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(pushed->velocity().x, 2.0f, 1e-3f);
    Frames(5);
    EXPECT_NEAR(light->velocity().x, 2.0f, 1e-3f) << "forces last one step";
}

TEST_F(PhysicsWorldTest, VelocityWrittenBeforeTheBodySimulatesIsKept) {
    Rigidbody* body = nullptr;
    LoadScene([&] {
        body = DynamicBox("Thrown", {0, 10, 0}).GetComponent<Rigidbody>();
        body->SetUseGravity(false);
        // Set while the scene is still being built, before the body has taken part in a step.
        // Kept, it carries the body 3 m in one second.
        body->SetVelocity({3, 0, 0});
    });
    Seconds(1.0);
    EXPECT_NEAR(body->transform().position().x, 3.0f, 0.01f);
    // A read, a change and a write without a step in between: 3 / 3 must read back as 1 straight
    // away.
    body->SetVelocity(body->velocity() / 3.0f);
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsWorldTest, MeshColliderRebuildsOnlyWhenTheMeshIsAssignedAgain) {
    // The grid runs from -10 to 10 on both axes; the ball and the probing rays at (3, 3) are
    // inside the part that is lowered below.
    auto mesh = GridMesh(20, 1.0f);
    MeshCollider* surface = nullptr;
    Rigidbody* ball = nullptr;
    LoadScene([&] {
        surface = MeshGround(mesh).GetComponent<MeshCollider>();
        GameObject& sphere = GameObject::Create("Ball");
        sphere.transform().SetPosition({0.2f, 0.6f, 0.3f});
        sphere.AddComponent<SphereCollider>().SetRadius(0.5f);
        ball = &sphere.AddComponent<Rigidbody>();
    });
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({3, 10, 3}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_EQ(hit.collider, surface);
    Seconds(4.0);
    // The ball must be asleep before the surface changes, or the later check that the rebuild woke
    // it would prove nothing.
    ASSERT_TRUE(ball->IsSleeping()) << "the ball rests on the intact surface";
    const float restingHeight = ball->transform().position().y;
    EXPECT_NEAR(restingHeight, 0.5f, 0.05f);

    // Lower the middle of the plane, as the hole cutter does.
    std::vector<glm::vec3> lowered = mesh->vertices();
    // Vertices up to and including 5 m from the centre on each axis drop to -5, which makes a
    // square pit with sloping edges.
    for (glm::vec3& vertex : lowered) {
        if (std::abs(vertex.x) <= 5.0f && std::abs(vertex.z) <= 5.0f) {
            vertex.y = -5.0f;
        }
    }
    // Changes the mesh only. The collider keeps its old surface until the mesh is assigned to it
    // again.
    mesh->SetVertices(lowered);
    Frames(10);
    EXPECT_NEAR(ball->transform().position().y, restingHeight, 1e-4f)
        << "moving vertices alone leaves the collision surface as it was";
    // Taken after the frames above, so the comparison below counts the rebuild caused by the new
    // assignment and no other.
    const int rebuilds = surface->rebuildCount();

    surface->SetSharedMesh(mesh);
    ASSERT_TRUE(
        Engine::Physics::Raycast({3, 10, 3}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit))
        << "queries see the new surface at once";
    EXPECT_NEAR(hit.point.y, -5.0f, 1e-4f);
    EXPECT_EQ(surface->rebuildCount(), rebuilds + 1);
    Frames(1);
    EXPECT_FALSE(ball->IsSleeping()) << "the rebuild woke the body resting on it";
    Seconds(3.0);
    // The pit's floor is at -5 and the ball's radius is 0.5, so its centre comes to rest at -4.5.
    EXPECT_NEAR(ball->transform().position().y, -4.5f, 0.1f) << "it fell into the hole";
    EXPECT_NEAR(surface->bounds().min().y, -5.0f, 1e-4f);
}

// A mesh collider made without a mesh (the play plane's gets its mesh from the hole cutter) is
// nothing to touch until it is given one, and from then on it is, with nothing else changed.
TEST_F(PhysicsWorldTest, AMeshColliderGivenItsMeshLaterEntersTheWorld) {
    MeshCollider* surface = nullptr;
    Rigidbody* box = nullptr;
    LoadScene([&] {
        GameObject& ground = GameObject::Create("Ground");
        ground.SetLayer(Engine::Layers::Plane);
        surface = &ground.AddComponent<MeshCollider>();
        box = DynamicBox("Box", {0.3f, 3.0f, 0.2f}).GetComponent<Rigidbody>();
        // Holds the box in the air, so that it is still above the ground's place when the mesh
        // arrives.
        box->SetUseGravity(false);
    });
    Engine::RaycastHit hit;
    // The ray passes beside the box, which reaches from -0.2 to 0.8 in x, so only the ground could
    // be hit.
    EXPECT_FALSE(
        Engine::Physics::Raycast({2.5f, 5, 0.5f}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit));
    Frames(2);

    // Eight cells reach 4 m each way, which covers both the ray at x = 2.5 and the box. The
    // collider and its object are otherwise left untouched.
    surface->SetSharedMesh(GridMesh(8, 1.0f));
    ASSERT_TRUE(
        Engine::Physics::Raycast({2.5f, 5, 0.5f}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit));
    EXPECT_EQ(hit.collider, surface);
    box->SetUseGravity(true);
    Seconds(2.0);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f) << "the box rests on it";
}

// A cut refits only the part of the tree it touched; every query must still see what a tree
// built from scratch sees, also queries that lie wholly under the old surface (a stale box above
// the moved triangles would hide them there).
TEST_F(PhysicsWorldTest, RefitOfACutRegionAnswersQueriesAsAFreshBuildDoes) {
    auto cut = GridMesh(160, 1.0f); // 51,200 triangles: a tree of many subtrees
    MeshCollider* refitted = nullptr;
    MeshCollider* fresh = nullptr;
    // The fresh copy lies in the same place on a layer of its own, so both meet the same rays
    // in the same numbers.
    constexpr int kFreshLayer = 20;
    LoadScene([&] {
        refitted = MeshGround(cut, "Refitted").GetComponent<MeshCollider>();
        // A mesh of its own, not `cut`, so that writes to `cut` cannot reach it except through the
        // copies made in `compare`.
        GameObject& copy = MeshGround(GridMesh(160, 1.0f), "Fresh");
        copy.SetLayer(kFreshLayer);
        fresh = copy.GetComponent<MeshCollider>();
    });
    Frames(1);

    struct Ray {
        glm::vec3 origin, direction;
    };
    std::vector<Ray> rays;
    // Steps of 1.7 and 2.3 do not fit the 1 m grid, so the rays meet the triangles at ever
    // different spots. They give 36 by 27 positions with five rays each, 4860 in all.
    for (float x = -30.0f; x <= 30.0f; x += 1.7f) {
        for (float z = -30.0f; z <= 30.0f; z += 2.3f) {
            rays.push_back({{x, 10.0f, z}, {0, -1, 0}});      // from above
            rays.push_back({{x, -0.5f, z}, {0, -1, 0}});      // from under the old surface
            rays.push_back({{x, -2.0f, z}, {1, 0, 0}});       // across a pit, at its walls
            rays.push_back({{x, -4.5f, z}, {0, 0, -1}});      // deeper, the other way
            rays.push_back({{x, 3.0f, z}, {0.3f, -1, 0.2f}}); // slanting in
        }
    }
    // Brings the fresh collider to the present shape of `cut`, then casts each ray at both layers.
    // Hit or miss must agree exactly and distances within 1e-3, and the bounds must be equal.
    auto compare = [&](const std::string& step) {
        fresh->SetSharedMesh(nullptr); // forces a build from scratch
        // A copy, so that later cuts leave the fresh surface as it is until the next comparison.
        auto copy = std::make_shared<Engine::Mesh>(*cut);
        fresh->SetSharedMesh(copy);
        int hits = 0;
        for (const Ray& ray : rays) {
            const glm::vec3 direction = glm::normalize(ray.direction);
            Engine::RaycastHit a, b;
            // A mask has one bit per layer, so the layer's index is shifted into place; each ray
            // sees one of the two surfaces, although they lie in the same spot.
            const bool hitA = Engine::Physics::Raycast(ray.origin, direction, 60.0f,
                                                       1 << Engine::Layers::Plane, a);
            const bool hitB =
                Engine::Physics::Raycast(ray.origin, direction, 60.0f, 1 << kFreshLayer, b);
            // An assertion in a lambda ends only the lambda; the test goes on with the next cut.
            ASSERT_EQ(hitA, hitB) << step << " from " << ray.origin.x << ", " << ray.origin.y
                                  << ", " << ray.origin.z;
            if (hitA) {
                ++hits;
                EXPECT_EQ(a.collider, refitted);
                EXPECT_NEAR(a.distance, b.distance, 1e-3f)
                    << step << " at " << ray.origin.x << ", " << ray.origin.z;
            }
        }
        // Guards against agreement by missing everything. The rays from above and the slanting
        // ones meet the surface wherever they start, which is already two fifths of the total.
        EXPECT_GT(hits, static_cast<int>(rays.size()) / 3) << step;
        EXPECT_EQ(refitted->bounds().min(), fresh->bounds().min()) << step;
        EXPECT_EQ(refitted->bounds().max(), fresh->bounds().max()) << step;
    };
    // As the hole cutter writes: the span from the first moved vertex to the last, the mesh
    // naming it to the collider; two writes before an assignment name both.
    auto lower = [&](glm::vec2 centre, float radius, float depth, bool assign = true) {
        std::vector<glm::vec3> vertices = cut->vertices();
        // These start values let the first match set both ends. The circle has to hold at least
        // one vertex: with none, `end - first` would wrap round.
        std::size_t first = vertices.size(), end = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            glm::vec3& v = vertices[i];
            if (glm::distance(glm::vec2(v.x, v.z), centre) < radius) {
                v.y -= depth;
                first = std::min(first, i);
                // One past the last moved vertex. If vertices 7 and 9 move, first is 7 and end is
                // 10, and the span passed on holds three, the unmoved vertex 8 among them.
                end = i + 1;
            }
        }
        ASSERT_TRUE(cut->SetVertices(first, std::span(vertices).subspan(first, end - first)));
        cut->RecalculateBounds();
        if (assign) {
            // Without this the write stays in the mesh, and the collider learns of it only at a
            // later assignment.
            refitted->SetSharedMesh(cut);
        }
    };
    // The baseline for the count at the end, after the first build.
    const int rebuilds = refitted->rebuildCount();
    // A positive depth lowers: the flat middle goes from 0 to -3.
    lower({0, 0}, 12.0f, 3.0f);
    compare("one hole");
    // The centres are about 9.4 m apart, so the circles overlap; vertices inside both end at 3 + 3
    // = 6 below the start.
    lower({8, 5}, 10.0f, 3.0f); // over the first: deeper where they meet
    compare("overlapping hole");
    // No query and no frame comes between the two assignments, so both regions have to be carried
    // over to the next update.
    lower({-20, -15}, 6.0f, 2.0f); // two cuts before the tree is brought up to date
    lower({22, -18}, 5.0f, 4.0f);
    // Written but not assigned: the next call assigns the mesh, and that one assignment has to
    // bring in both regions.
    lower({-25, 20}, 4.0f, 2.0f, false); // two writes before the collider is given the mesh
    lower({20, 24}, 4.0f, 2.0f);
    compare("two cuts at once");
    // A negative depth raises. A vertex lowered twice goes from -6 back to 0, one lowered once
    // goes from -3 up to 3, so boxes in the tree must move up as well as down.
    lower({0, 0}, 4.0f, -6.0f); // a patch raised back up: boxes shrink too
    compare("raised patch");
    // One rebuild for each comparison, not for each assignment: the third comparison follows three
    // assignments and still adds only one.
    EXPECT_EQ(refitted->rebuildCount(), rebuilds + 4);
}

TEST_F(PhysicsWorldTest, MeshWithDifferentTrianglesIsBuiltAfreshAndBadMeshesAreRefused) {
    auto mesh = GridMesh(4, 1.0f);
    MeshCollider* surface = nullptr;
    LoadScene([&] { surface = MeshGround(mesh).GetComponent<MeshCollider>(); });
    Frames(1);
    // Two cells reach 1 m each way where the old grid reached 2 m. So x = 1.8 lies only on the old
    // surface, and x = 0.8 lies on both.
    auto small = GridMesh(2, 1.0f); // fewer triangles: not a refit
    surface->SetSharedMesh(small);
    Engine::RaycastHit hit;
    EXPECT_FALSE(
        Engine::Physics::Raycast({1.8f, 5, 0}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit))
        << "the old, wider surface is gone";
    EXPECT_TRUE(
        Engine::Physics::Raycast({0.8f, 5, 0}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit));

    auto broken = std::make_shared<Engine::Mesh>();
    // A single NaN among the coordinates is enough to have the whole mesh refused.
    broken->SetVertices({{0, 0, 0}, {1, NAN, 0}, {0, 0, 1}});
    broken->SetTriangles({0, 1, 2});
    surface->SetSharedMesh(broken);
    EXPECT_GT(ErrorsContaining("not finite"), 0);
    // The getter must go on naming the mesh that is really in use, not the one that was turned
    // down.
    EXPECT_EQ(surface->sharedMesh(), small) << "a refused mesh leaves the surface as it was";
    EXPECT_TRUE(
        Engine::Physics::Raycast({0.8f, 5, 0}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit));

    // Null is not a refused mesh: it is accepted and takes the surface out of the world.
    surface->SetSharedMesh(nullptr);
    EXPECT_FALSE(
        Engine::Physics::Raycast({0.8f, 5, 0}, {0, -1, 0}, 10, Engine::Layers::AllLayers, hit));
    // Steps the world with the collider empty, to show that simulation copes with that state as
    // queries do.
    Frames(2);
}

// The level reloads for every attempt with its plane as new: the surface of the attempt before
// (with its holes) is taken back and refitted where the vertices differ, and must answer every
// query as a tree built from scratch does: the old holes filled, the new mesh's own dips there.
TEST_F(PhysicsWorldTest, AReloadedLargeSurfaceAnswersQueriesAsAFreshBuildDoes) {
    constexpr int kFreshLayer = 20;
    // Writes the complete vertex array back, unlike the cuts in the test above, which name a span.
    // So the call itself does not tell which vertices moved.
    auto lower = [](Engine::Mesh& mesh, glm::vec2 centre, float radius, float depth) {
        std::vector<glm::vec3> vertices = mesh.vertices();
        for (glm::vec3& v : vertices) {
            if (glm::distance(glm::vec2(v.x, v.z), centre) < radius) {
                v.y -= depth;
            }
        }
        mesh.SetVertices(std::move(vertices));
    };
    // The scene function captures this by reference, so changing it between loads changes the mesh
    // that the next load builds.
    glm::vec2 dip{0.0f, 0.0f}; // where each load's mesh comes with a dip of its own
    Engine::MeshPtr plane;
    MeshCollider* ground = nullptr;
    MeshCollider* fresh = nullptr;
    // The function runs again at each load and overwrites `plane`, `ground` and `fresh`. Pointers
    // kept from an earlier load would belong to a scene that is gone.
    const int level = AddScene("Level", [&] {
        plane = GridMesh(80, 1.0f); // 12,800 triangles
        lower(*plane, dip, 5.0f, 1.0f);
        ground = MeshGround(plane, "Ground").GetComponent<MeshCollider>();
        // A small placeholder; the real copy is assigned after the second load, so no earlier
        // surface of that size can be taken over for it.
        GameObject& copy = MeshGround(GridMesh(2, 1.0f), "Fresh");
        copy.SetLayer(kFreshLayer);
        fresh = copy.GetComponent<MeshCollider>();
    });
    runtime.LoadSceneNow(level);
    Frames(1);
    // Deeper and wider than the scene's own dip, and clear of both dips, so a leftover of it would
    // be easy to tell from them.
    lower(*plane, {-15.0f, -12.0f}, 8.0f, 3.0f); // a hole cut in this attempt
    ground->SetSharedMesh(plane);
    Frames(1);

    // The second plane now differs from the last surface in three places: the first dip at the
    // origin and the hole must be filled, and the new dip must appear.
    dip = {14.0f, 10.0f};
    runtime.LoadSceneNow(level);
    Frames(1); // the ground's surface is brought in; the copy, assigned now, is built anew
    // A copy of the plane as loaded, so both colliders hold equal vertices in separate meshes.
    fresh->SetSharedMesh(std::make_shared<Engine::Mesh>(*plane));
    int hits = 0;
    for (float x = -36.0f; x <= 36.0f; x += 1.3f) {
        for (float z = -36.0f; z <= 36.0f; z += 1.9f) {
            // Four rays per position: from high above, downwards from inside the depth of the
            // dips, sideways through them, and at a slant. The two that start below the flat
            // surface would show boxes left too high or too low in the tree.
            for (const auto& [origin, direction] :
                 {std::pair{glm::vec3(x, 10.0f, z), glm::vec3(0, -1, 0)},
                  std::pair{glm::vec3(x, -0.5f, z), glm::vec3(0, -1, 0)},
                  std::pair{glm::vec3(x, -0.6f, z), glm::vec3(1, 0, 0)},
                  std::pair{glm::vec3(x, 3.0f, z), glm::normalize(glm::vec3(0.3f, -1, 0.2f))}}) {
                Engine::RaycastHit a, b;
                const bool hitA = Engine::Physics::Raycast(origin, direction, 60.0f,
                                                           1 << Engine::Layers::Plane, a);
                const bool hitB =
                    Engine::Physics::Raycast(origin, direction, 60.0f, 1 << kFreshLayer, b);
                // A mismatch means one surface was missed where the other was met, so the test
                // stops here before distances are compared.
                ASSERT_EQ(hitA, hitB)
                    << "from " << origin.x << ", " << origin.y << ", " << origin.z;
                if (hitA) {
                    ++hits;
                    EXPECT_NEAR(a.distance, b.distance, 1e-3f) << "at " << x << ", " << z;
                }
            }
        }
    }
    // Keeps the comparison from passing on misses alone; the 56 by 38 vertical rays from above
    // give 2128 hits by themselves.
    EXPECT_GT(hits, 1000);
    Engine::RaycastHit hit;
    // These two rays check fixed heights, so an error shared by both surfaces, which the
    // comparison cannot see, would still show.
    ASSERT_TRUE(Engine::Physics::Raycast({-15, 5, -12}, {0, -1, 0}, 20.0f,
                                         1 << Engine::Layers::Plane, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f) << "the last attempt's hole is filled";
    ASSERT_TRUE(
        Engine::Physics::Raycast({14, 5, 10}, {0, -1, 0}, 20.0f, 1 << Engine::Layers::Plane, hit));
    EXPECT_NEAR(hit.point.y, -1.0f, 1e-4f) << "this load's own dip";
}

TEST_F(PhysicsWorldTest, APreparedSurfaceStandsOnlyForTheVerticesAssigned) {
    // The grid's tree is prepared; one ground is then assigned a copy with a dip made since, the
    // other the grid itself. Each answers for the mesh it was given, whichever is built first.
    constexpr int kDippedLayer = 20;
    const Engine::MeshPtr grid = GridMesh(60, 1.0f); // 7,200 triangles
    MeshCollider* same = nullptr;
    MeshCollider* dipped = nullptr;
    AddScene("Level", [&] {
        same = &GameObject::Create("Same").AddComponent<MeshCollider>();
        same->gameObject().SetLayer(Engine::Layers::Plane);
        dipped = &GameObject::Create("Dipped").AddComponent<MeshCollider>();
        dipped->gameObject().SetLayer(kDippedLayer);
        // Called before either assignment. The same vertices may then use what was prepared, while
        // the changed copy must not.
        Engine::Physics::PrepareSurface(*grid);
        same->SetSharedMesh(grid);
        // Copied after the preparation, so it starts out equal to the prepared grid in vertex and
        // triangle counts and differs only in where some vertices lie. Counts alone therefore
        // cannot tell the two apart.
        auto copy = std::make_shared<Engine::Mesh>(*grid);
        std::vector<glm::vec3> vertices = copy->vertices();
        for (glm::vec3& v : vertices) {
            // Vertices within 4 m of (7, -5) drop by 2, which is the -2 expected below for one
            // layer only.
            if (glm::distance(glm::vec2(v.x, v.z), glm::vec2(7.0f, -5.0f)) < 4.0f) {
                v.y -= 2.0f;
            }
        }
        copy->SetVertices(std::move(vertices));
        dipped->SetSharedMesh(copy);
    });
    runtime.LoadSceneNow("Level");
    Frames(1);
    // Each layer is probed at the dip and far away from it. The dip must show on its own layer
    // only, and the flat part must read 0 on both.
    for (const auto& [layer, x, z, y] : {std::tuple{Engine::Layers::Plane, 7.0f, -5.0f, 0.0f},
                                         {Engine::Layers::Plane, -20.0f, 25.0f, 0.0f},
                                         {kDippedLayer, 7.0f, -5.0f, -2.0f},
                                         {kDippedLayer, -20.0f, 25.0f, 0.0f}}) {
        Engine::RaycastHit hit;
        ASSERT_TRUE(Engine::Physics::Raycast({x, 5, z}, {0, -1, 0}, 20.0f, 1 << layer, hit))
            << "layer " << layer << " at " << x << ", " << z;
        EXPECT_NEAR(hit.point.y, y, 1e-4f) << "layer " << layer << " at " << x << ", " << z;
    }
}

TEST_F(PhysicsWorldTest, TriggerContactIsReportedOncePerPairToBothObjectsAfterTheStep) {
    // One probe on each side of the contact, because both objects are told of it.
    TriggerProbe* zoneProbe = nullptr;
    TriggerProbe* crateProbe = nullptr;
    Rigidbody* crate = nullptr;
    LoadScene([&] {
        GameObject& zone = GameObject::Create("Zone");
        zone.transform().SetPosition({0, 0, 0});
        BoxCollider& volume = zone.AddComponent<BoxCollider>();
        // The volume reaches from -2 to 2.
        volume.SetSize({4, 4, 4});
        volume.SetIsTrigger(true);
        zoneProbe = &zone.AddComponent<TriggerProbe>();

        GameObject& box = DynamicBox("Crate", {0, 6, 0});
        // A second collider on the same body: a pair of its own.
        box.AddComponent<SphereCollider>().SetCenter({0, 0.8f, 0});
        crate = box.GetComponent<Rigidbody>();
        crateProbe = &box.AddComponent<TriggerProbe>();
    });
    Seconds(0.5);
    // The crate's lower face starts at 5.5 and has 3.5 m to fall before it meets the volume, which
    // half a second is too short for.
    EXPECT_EQ(zoneProbe->total, 0);
    Seconds(1.0); // falls through the volume: no contact response
    EXPECT_LT(crate->transform().position().y, -2.0f) << "a trigger does not hold bodies up";
    EXPECT_EQ(zoneProbe->enters["Crate"], 2) << "one enter per collider of the crate";
    // The same two contacts seen from the crate: both of its colliders met the one collider of the
    // zone.
    EXPECT_EQ(crateProbe->enters["Zone"], 2);

    // Out and back in: a new beginning of contact.
    crate->transform().SetPosition({0, 6, 0});
    // Setting the position leaves the velocity alone; cleared, the second fall takes as long as
    // the first.
    crate->SetVelocity({0, 0, 0});
    Seconds(1.5);
    // Leaving and coming back adds two more for the crate's two colliders, so the count goes from
    // 2 to 4.
    EXPECT_EQ(zoneProbe->enters["Crate"], 4);
    EXPECT_EQ(crateProbe->total, 4);
}

TEST_F(PhysicsWorldTest, ObjectsDestroyedByATriggerHandlerAreSafe) {
    TriggerProbe* zoneProbe = nullptr;
    LoadScene([&] {
        GameObject& zone = GameObject::Create("Zone");
        BoxCollider& volume = zone.AddComponent<BoxCollider>();
        volume.SetSize({10, 2, 10});
        volume.SetIsTrigger(true);
        zoneProbe = &zone.AddComponent<TriggerProbe>();
        // Makes the handler destroy the object it has just been told about, while other contacts
        // may still be waiting to be reported.
        zoneProbe->destroyOtherOnEnter = true;
        for (int i = 0; i < 3; ++i) {
            // Centres at x = -2, 0 and 2 and one common height: all three reach the 10 m wide zone
            // together, so their contacts arrive in the same step.
            DynamicBox("Car" + std::to_string(i), {i * 2.0f - 2.0f, 3, 0})
                .AddComponent<TriggerProbe>();
        }
    });
    Seconds(2.0);
    // One enter per car: destroying one neither loses nor repeats the contacts of the others.
    EXPECT_EQ(zoneProbe->total, 3);
    EXPECT_EQ(physics.bodyCount(), 0);
    EXPECT_EQ(physics.pendingFreeCount(), 0) << "freed at the frame's safe point";
    // Only the zone is left in the world.
    EXPECT_EQ(physics.collisionObjectCount(), 1);
}

// A trigger meets bodies, and another trigger when one of the two moves with a body (a police
// car's box and the zone of death), but never a plain static collider: static pairs and a
// sensor over the ground are never tested.
TEST_F(PhysicsWorldTest, TriggersMeetBodiesAndTriggersButNeverTheStaticGround) {
    TriggerProbe* zoneProbe = nullptr;
    TriggerProbe* sensorProbe = nullptr;
    TriggerProbe* visitorProbe = nullptr;
    auto addSensor = [](GameObject& car) {
        // A second box on the same object, 1.5 m where the solid one is 1 m, so it sticks out by
        // 0.25 m on every side.
        BoxCollider& sensor = car.AddComponent<BoxCollider>();
        sensor.SetSize({1.5f, 1.5f, 1.5f});
        sensor.SetIsTrigger(true);
        return &car.AddComponent<TriggerProbe>();
    };
    LoadScene([&] {
        BoxGround(0.0f);
        GameObject& zone = GameObject::Create("Zone");
        BoxCollider& volume = zone.AddComponent<BoxCollider>();
        // Reaches from -2 to 2, so it cuts deep into the ground whose top is at 0. An enter for
        // the ground would be reported if the pair were tested.
        volume.SetSize({4, 4, 4});
        volume.SetIsTrigger(true);
        zoneProbe = &zone.AddComponent<TriggerProbe>();

        // Centred at 0.5, the sensor reaches down to -0.25, below the ground's top. It stands at x
        // = 10, clear of the zone.
        sensorProbe = addSensor(DynamicBox("Car", {10, 0.5f, 0}));
        DynamicBox("Crate", {10, 3.0f, 0}); // lands on the car, through its sensor
        visitorProbe = addSensor(DynamicBox("Visitor", {0, 0.5f, 0}));
    });
    Seconds(1.0);
    // count() asks without adding a key, as [] would.
    EXPECT_EQ(zoneProbe->enters.count("BoxGround"), 0u) << "static trigger, static ground";
    EXPECT_EQ(sensorProbe->enters.count("Car"), 0u) << "a body never meets its own parts";
    EXPECT_EQ(sensorProbe->enters.count("BoxGround"), 0u) << "a sensor never meets the ground";
    // At least one and not exactly one, since a bouncing crate may leave the sensor and enter it
    // again.
    EXPECT_GE(sensorProbe->enters["Crate"], 1) << "a sensor meets a body";
    EXPECT_EQ(visitorProbe->enters["Zone"], 2) << "its box and its sensor meet the zone";
    EXPECT_EQ(zoneProbe->enters["Visitor"], 2);
}

TEST_F(PhysicsWorldTest, RaycastHonoursLayerMaskAndLength) {
    BoxCollider* nearBox = nullptr;
    BoxCollider* farBox = nullptr;
    LoadScene([&] {
        GameObject& a = GameObject::Create("Near");
        // The boxes are 1 m wide, so their near faces are at 4.5 and, for the far one, at 9.5.
        a.transform().SetPosition({0, 0, 5});
        nearBox = &a.AddComponent<BoxCollider>();
        GameObject& b = GameObject::Create("Far");
        b.transform().SetPosition({0, 0, 10});
        b.SetLayer(Engine::Layers::Plane);
        farBox = &b.AddComponent<BoxCollider>();
    });
    const int plane = Engine::Layers::GetMask({"Plane"});
    const glm::vec3 origin{0, 0, 0};
    // Distances must still come out in metres along the ray: 4.5 to the near box, not 2.25 for a
    // direction twice as long.
    const glm::vec3 forward{0, 0, 2}; // need not be of unit length
    struct Case {
        const char* why;
        float length;
        int mask;
        Collider* expected;
        float distance;
    };
    // The lengths lie on either side of the far face at 9.5: 9.0 misses and 9.6 hits.
    const Case cases[] = {
        {"all layers: the nearest", 100.0f, Engine::Layers::AllLayers, nearBox, 4.5f},
        {"the mask skips the near box", 100.0f, plane, farBox, 9.5f},
        {"too short to reach the far box", 9.0f, plane, nullptr, 0.0f},
        {"just long enough", 9.6f, plane, farBox, 9.5f},
        {"no layer at all", 100.0f, 0, nullptr, 0.0f},
        {"infinite length is cut, still hits", INFINITY, plane, farBox, 9.5f},
    };
    for (const Case& c : cases) {
        Engine::RaycastHit hit;
        const bool hitSomething = Engine::Physics::Raycast(origin, forward, c.length, c.mask, hit);
        EXPECT_EQ(hitSomething, c.expected != nullptr) << c.why;
        // The hit is looked at only if there was one, so a miss is reported once and not as
        // several wrong fields.
        if (c.expected != nullptr && hitSomething) {
            EXPECT_EQ(hit.collider, c.expected) << c.why;
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.why;
            EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.why;
            EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.why;
        }
    }
    Engine::RaycastHit hit;
    // A zero or NaN direction cannot be normalised; the query has to answer with a miss and not
    // pass the bad value on.
    EXPECT_FALSE(Engine::Physics::Raycast(origin, {0, 0, 0}, 100, Engine::Layers::AllLayers, hit));
    EXPECT_FALSE(
        Engine::Physics::Raycast(origin, {NAN, 0, 1}, 100, Engine::Layers::AllLayers, hit));
}

TEST_F(PhysicsWorldTest, RaycastSeesATransformMovedThisStep) {
    GameObject* wall = nullptr;
    LoadScene([&] {
        wall = &GameObject::Create("Wall");
        wall->AddComponent<BoxCollider>();
        wall->transform().SetPosition({0, 0, 5});
    });
    // Lets the world take in the wall at z = 5 first, so that the move below leaves it with a
    // position that is out of date.
    Frames(1);
    // No frame runs before the ray is cast, so the query itself must bring the wall up to date:
    // its near face is then at 20 - 0.5 = 19.5.
    wall->transform().SetPosition({0, 0, 20});
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Engine::Layers::AllLayers, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

TEST_F(PhysicsWorldTest, OverlapSphereFindsEveryColliderOnAllLayersOnce) {
    Collider* childPart = nullptr;
    Collider* bodyPart = nullptr;
    Collider* trigger = nullptr;
    Collider* plane = nullptr;
    LoadScene([&] {
        GameObject& car = DynamicBox("Car", {0, 2, 0});
        // Keeps the car in place, so the distances to the query sphere stay as laid out.
        car.GetComponent<Rigidbody>()->SetUseGravity(false);
        bodyPart = car.GetComponent<BoxCollider>();
        GameObject& cabin = GameObject::Create("Cabin");
        cabin.transform().SetParent(&car.transform());
        // Puts the cabin's centre at 2.8 in the world, so it spans 2.55 to 3.05, within reach of a
        // sphere around 1.5 with radius 1.6.
        cabin.transform().SetLocalPosition({0, 0.8f, 0});
        childPart = &cabin.AddComponent<BoxCollider>();
        static_cast<BoxCollider*>(childPart)->SetSize({0.8f, 0.5f, 0.8f});

        GameObject& zone = GameObject::Create("Zone");
        zone.transform().SetPosition({1.5f, 2, 0});
        trigger = &zone.AddComponent<SphereCollider>();
        trigger->SetIsTrigger(true);

        // At height 0 the ground is 1.5 m from the sphere's centre and is reached by the last 0.1
        // m of the radius.
        plane = MeshGround(GridMesh(4, 1.0f)).GetComponent<MeshCollider>();
        DynamicBox("FarAway", {40, 2, 0}).GetComponent<Rigidbody>()->SetUseGravity(false);
    });
    Frames(1);
    const auto found = Engine::Physics::OverlapSphere({0, 1.5f, 0}, 1.6f);
    // Counts occurrences, so a collider listed twice fails the checks for 1 as surely as one left
    // out.
    auto has = [&](Collider* c) { return std::count(found.begin(), found.end(), c); };
    EXPECT_EQ(has(bodyPart), 1);
    EXPECT_EQ(has(childPart), 1) << "a part on a child object of the body";
    EXPECT_EQ(has(trigger), 1);
    EXPECT_EQ(has(plane), 1) << "the plane layer too";
    // The four above and nothing more: the box 40 m away is not in the list.
    EXPECT_EQ(found.size(), 4u);
    EXPECT_EQ(childPart->attachedRigidbody(), nullptr) << "its own object carries no body";
    EXPECT_EQ(bodyPart->attachedRigidbody(), bodyPart->gameObject().GetComponent<Rigidbody>());

    EXPECT_TRUE(Engine::Physics::OverlapSphere({0, 30, 0}, 1.0f).empty());
    // A negative radius gives an empty answer and no error to handle.
    EXPECT_TRUE(Engine::Physics::OverlapSphere({0, 2, 0}, -1.0f).empty());

    // Moving colliders only: the ground and the static trigger are left out.
    const auto moving = Engine::Physics::OverlapSphere({0, 1.5f, 0}, 1.6f, true);
    EXPECT_EQ(std::count(moving.begin(), moving.end(), bodyPart), 1);
    EXPECT_EQ(std::count(moving.begin(), moving.end(), childPart), 1);
    // Only the car's own box and its cabin are left; the cabin counts as moving although its own
    // object has no Rigidbody.
    EXPECT_EQ(moving.size(), 2u);
}

TEST_F(PhysicsWorldTest, ChildColliderMovesWithItsBody) {
    Rigidbody* body = nullptr;
    Collider* cabin = nullptr;
    LoadScene([&] {
        GameObject& car = DynamicBox("Car", {0, 5, 0});
        body = car.GetComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetVelocity({2, 0, 0});
        GameObject& top = GameObject::Create("Cabin");
        top.transform().SetParent(&car.transform());
        // The cabin's centre is 1 m above the car's, at 6, so its top face is at 6.5. After one
        // second at 2 m/s both are at x = 2, where the ray is cast.
        top.transform().SetLocalPosition({0, 1, 0});
        cabin = &top.AddComponent<BoxCollider>();
    });
    Seconds(1.0);
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({2, 20, 0}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit));
    EXPECT_EQ(hit.collider, cabin);
    EXPECT_NEAR(hit.point.y, 6.5f, 1e-2f);
}

// A body's shape is rebuilt from the colliders placed on it; a part that leaves, comes back or
// moves to another body must show in the next query.
TEST_F(PhysicsWorldTest, ABodysShapeFollowsThePartsPlacedOnIt) {
    using Step = std::function<void(GameObject & part, GameObject & second)>;
    // Switches off the collider alone; the object stays active and stays a child of its body.
    const Step disable = [](GameObject& part, GameObject&) {
        part.GetComponent<BoxCollider>()->SetEnabled(false);
    };
    const Step enable = [](GameObject& part, GameObject&) {
        part.GetComponent<BoxCollider>()->SetEnabled(true);
    };
    const Step toSecond = [](GameObject& part, GameObject& second) {
        // With false the part keeps its local position, so it jumps from above the first body to
        // above the second.
        part.transform().SetParent(&second.transform(), false);
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // a physics step after each
        const char* overFirst;   // what a ray from above the first body meets first
        const char* overSecond;  // and above the second
    };
    // A part that is off or gone must uncover the first body, and a moved one must show on the
    // second. The last case moves it while disabled, so it must join its new body when it is
    // enabled and not return to the old one.
    const Case cases[] = {
        {"untouched", {}, "Part", "Second"},
        {"disabled", {disable}, "First", "Second"},
        {"disabled and enabled", {disable, enable}, "Part", "Second"},
        {"deactivated",
         {[](GameObject& part, GameObject&) { part.SetActive(false); }},
         "First",
         "Second"},
        {"destroyed",
         {[](GameObject& part, GameObject&) { Engine::Destroy(part); }},
         "First",
         "Second"},
        {"moved to the second body", {toSecond}, "First", "Part"},
        {"disabled, moved, enabled", {disable, toSecond, enable}, "First", "Part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* part = nullptr;
        GameObject* second = nullptr;
        // A new scene for each case, since a step may have destroyed the part or moved it away.
        LoadScene([&] {
            GameObject& first = DynamicBox("First", {0, 5, 0});
            second = &DynamicBox("Second", {10, 5, 0});
            for (GameObject* body : {&first, second}) {
                body->GetComponent<Rigidbody>()->SetUseGravity(false);
            }
            part = &GameObject::Create("Part");
            part->transform().SetParent(&first.transform(), false);
            part->transform().SetLocalPosition({0, 1, 0});
            part->AddComponent<BoxCollider>();
        });
        // The body's shape is built with the part in it first, so that the steps have something to
        // change.
        Frames(3);
        for (const Step& step : c.steps) {
            step(*part, *second);
            Frames(1);
        }
        // Names the topmost thing at this x. The part's top is at 6.5 and a body's at 5.5, so the
        // part hides the body for as long as it is there.
        auto firstHit = [](float x) {
            Engine::RaycastHit hit;
            if (!Engine::Physics::Raycast({x, 20, 0}, {0, -1, 0}, 100, Engine::Layers::AllLayers,
                                          hit)) {
                // A miss becomes a name that matches no expectation, so it fails with a readable
                // message.
                return std::string("nothing");
            }
            return hit.collider->gameObject().name();
        };
        EXPECT_EQ(firstHit(0.0f), c.overFirst);
        EXPECT_EQ(firstHit(10.0f), c.overSecond);
    }
}

TEST_F(PhysicsWorldTest, ShapesFollowAScaleThatChangesEveryStep) {
    Rigidbody* body = nullptr;
    GameObject* pillar = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        // A 2 m box at scale 1 has its centre 1 m up. Resting on the ground, its height is
        // therefore always equal to its scale, which the check below uses.
        GameObject& crate = DynamicBox("Crate", {0, 1.0f, 0}, 1.0f, {2, 2, 2});
        body = crate.GetComponent<Rigidbody>();
        crate.AddComponent<Shrinker>().factor = 0.99f;
        pillar = &GameObject::Create("Pillar");
        pillar->transform().SetPosition({10, 0, 0});
        pillar->AddComponent<BoxCollider>();
        pillar->AddComponent<Shrinker>().factor = 1.01f;
    });
    Seconds(2.0); // 100 steps
    const float scale = body->transform().localScale().x;
    // About 0.366: one multiplication in each of the 100 steps, none skipped and none doubled.
    EXPECT_NEAR(scale, std::pow(0.99f, 100.0f), 1e-3f);
    EXPECT_NEAR(body->transform().position().y, scale, 0.03f)
        << "the shrinking crate sinks with its own size and stays on the ground";
    const Engine::Bounds bounds = body->gameObject().GetComponent<BoxCollider>()->bounds();
    // The collider's bounds must follow too: 2 m times 0.366 is about 0.73 m.
    EXPECT_NEAR(bounds.size().x, 2.0f * scale, 1e-3f);

    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({10, 50, 0}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit));
    // The pillar's centre stays at height 0, so its top is half its scale: 1.01 to the power 100
    // is about 2.70, which puts it at about 1.35.
    EXPECT_NEAR(hit.point.y, 0.5f * pillar->transform().localScale().y, 1e-3f)
        << "a growing static box";

    // Collapsing to nothing (a sucking coefficient of 0) keeps everything finite.
    body->gameObject().GetComponent<Shrinker>()->factor = 0.0f;
    // The next step multiplies the scale by 0 and leaves it there, so most of this second runs
    // with a shape of no size.
    Seconds(1.0);
    EXPECT_TRUE(BodyFinite(*body));
    // Finite values alone could come from bodies that were reset after going wrong; a count of 0
    // shows that it never came to that.
    EXPECT_EQ(physics.nonFiniteResets(), 0);
}

TEST_F(PhysicsWorldTest, LargestFloatMassStaysFiniteAndHoldsTheBodyStill) {
    Rigidbody* heavy = nullptr;
    Rigidbody* bullet = nullptr;
    Rigidbody* thrown = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        heavy = DynamicBox("Heavy", {0, 0.5f, 0}).GetComponent<Rigidbody>();
        // The largest finite float: multiplying it by nearly anything above 1 overflows to
        // infinity.
        heavy->SetMass(3.4028235e38f);
        bullet = DynamicBox("Bullet", {-6, 0.5f, 0}, 1500.0f).GetComponent<Rigidbody>();
        bullet->SetVelocity({20, 0, 0});
        // 20 m to the side, so its upward acceleration is tried on its own, apart from the
        // collision.
        thrown = DynamicBox("Thrown", {20, 0.5f, 0}).GetComponent<Rigidbody>();
        thrown->SetMass(3.4028235e38f);
    });
    EXPECT_EQ(heavy->mass(), 3.4028235e38f) << "read back as the game set it";
    for (int frame = 0; frame < 150; ++frame) {
        // As heavy as the force: 1 m/s^2, less than the ground's friction holds.
        heavy->AddForce({3.4e38f, 0, 0}, ForceMode::Force);
        // A read and a write back in every frame, so a bad velocity would be fed into the next
        // step and not stay hidden.
        heavy->SetVelocity(heavy->velocity() / 3.0f);
        // Mass times this acceleration would be about 3.4e68, far beyond a float, so turning it
        // into a force would make it infinite.
        thrown->AddForce({0, 1.0e30f, 0}, ForceMode::Acceleration);
        Frames(1);
        // Checked in each frame, so that a failure names the first frame in which a value went
        // bad.
        ASSERT_TRUE(BodyFinite(*heavy)) << "frame " << frame;
        ASSERT_TRUE(BodyFinite(*bullet)) << "frame " << frame;
        ASSERT_TRUE(BodyFinite(*thrown)) << "frame " << frame;
    }
    EXPECT_NEAR(heavy->transform().position().x, 0.0f, 0.05f) << "the hit did not move it";
    EXPECT_NEAR(heavy->transform().position().y, 0.5f, 0.05f) << "gravity did not crush it";
    // The heavy box's left face is at -0.5 and the light one's half width is 0.5, so they touch at
    // -1; the bound leaves 0.05 m for overlap.
    EXPECT_LT(bullet->transform().position().x, -0.95f) << "the light body stopped at it";
    EXPECT_EQ(physics.nonFiniteResets(), 0);
    EXPECT_EQ(ErrorsContaining("not finite"), 0);

    heavy->SetMass(0.0f);
    heavy->SetMass(NAN);
    // One error for zero and one for NaN. Both are refused, so the earlier mass must still be read
    // back.
    EXPECT_EQ(ErrorsContaining("the mass must be a positive number"), 2);
    EXPECT_EQ(heavy->mass(), 3.4028235e38f);
    heavy->AddForce({INFINITY, 0, 0});
    EXPECT_GT(ErrorsContaining("a force that is not finite was refused"), 0);
}

TEST_F(PhysicsWorldTest, KinematicBodyFollowsItsTransformAndPushes) {
    Rigidbody* pusher = nullptr;
    Rigidbody* crate = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        pusher = DynamicBox("Pusher", {-3, 0.5f, 0}).GetComponent<Rigidbody>();
        pusher->SetIsKinematic(true);
        crate = DynamicBox("Crate", {0, 0.5f, 0}).GetComponent<Rigidbody>();
    });
    for (int frame = 0; frame < 100; ++frame) {
        // 100 moves of 0.05 m make 5 m and take it from -3 to 2. Nothing else may add to that,
        // neither gravity nor the crate pushing back.
        pusher->transform().Translate({0.05f, 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-4f) << "nothing moves it but game code";
    // The pusher's front face ends at 2.5, so a crate that had been passed through or left behind
    // would not be beyond it.
    EXPECT_GT(crate->transform().position().x, 2.5f) << "it shoved the crate ahead";
}

TEST_F(PhysicsWorldTest, DisabledObjectsLeaveTheSimulationAndComeBack) {
    Rigidbody* body = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        body = DynamicBox("Crate", {0, 3, 0}).GetComponent<Rigidbody>();
    });
    Frames(5);
    body->gameObject().SetActive(false);
    // Taken while the crate is still in the air, so that any simulation during the next 20 frames
    // would change it.
    const float height = body->transform().position().y;
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit));
    // No frame has passed since the crate was switched off, and the ray that would have met it
    // already goes through to the ground.
    EXPECT_EQ(hit.collider->gameObject().name(), "BoxGround");
    Frames(20);
    // Compared exactly, since a body out of the simulation is not written to at all.
    EXPECT_EQ(body->transform().position().y, height);
    body->gameObject().SetActive(true);
    Seconds(3.0);
    // Switched on again, it takes up its fall from where it hung and comes to rest on the ground.
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsWorldTest, BulletObjectsAreFreedAtTheSafePointAndWithTheScene) {
    GameObject* crate = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        crate = &DynamicBox("Crate", {0, 3, 0});
    });
    Frames(2);
    // One object for the ground and one for the crate.
    EXPECT_EQ(physics.collisionObjectCount(), 2);
    Engine::Destroy(*crate);
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        Engine::Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, Engine::Layers::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "BoxGround") << "gone from queries at once";
    // The crate left the queries at once, but its Bullet object is freed only at the end of a
    // frame; one frame must be enough.
    Frames(1);
    EXPECT_EQ(physics.pendingFreeCount(), 0);
    EXPECT_EQ(physics.collisionObjectCount(), 1);

    // Loads repeatedly, so that even a single object left behind per scene would add up and push
    // the count past 2.
    for (int load = 0; load < 5; ++load) {
        LoadScene(
            [&] {
                MeshGround(GridMesh(8, 1.0f));
                DynamicBox("Crate", {0, 3, 0});
            },
            "Again" + std::to_string(load));
        Frames(3);
        EXPECT_EQ(physics.collisionObjectCount(), 2) << "nothing of the last scene is left";
    }
}

} // namespace
