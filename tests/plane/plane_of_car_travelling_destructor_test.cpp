/*
 * Exercises the component that pushes down the vertices of a plane lying inside a polygon, mostly
 * through the kernel's CPU backend. The tests load a scene with a flat grid, cut it with
 * DestructPlane, then read the plane's own mesh, the rebuild count of its collider or the height
 * of a body resting on it. The mesh shows the cut as soon as the call returns, while collider
 * rebuilds are looked for after a further frame. One case swaps in a kernel that records how much
 * work it was given, and the last compares the GPU result with the CPU one.
 */
#include "fixture/engine_fixture.h"
#include "fixture/gl_required.h"
#include "gpu/plane_destruction_kernel.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/compute/compute_program.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/run/run_systems.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::PlaneDestructionKernel;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

// A flat grid of `cells` x `cells` squares of 1 m from (0, 0) at height 0.
Engine::MeshPtr Grid(int cells) {
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<glm::vec3> vertices;
    // Rows of growing z with x running fastest, so vertex (x, z) has index z * (cells + 1) + x.
    // With 10 cells, (4, 4) is 4 * 11 + 4 = 48. The tests find vertices by this formula, so the
    // order must not change.
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            vertices.emplace_back(x, 0, z);
        }
    }
    std::vector<std::int32_t> triangles;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // For the first square of a 10-cell grid a, b, c, d are 0, 1, 11, 12. Going a, c, b
            // makes the cross product of the edges point to +y, and b, c, d does the same.
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    // Both are derived from the mesh data, so they come after the vertices and triangles are set.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Points are (x, z). The edges lie halfway between grid vertices, so no vertex sits on the border
// and exactly 3 x 3 of them are inside.
const std::vector<glm::vec2> kSquare{{2.5f, 2.5f}, {5.5f, 2.5f}, {5.5f, 5.5f}, {2.5f, 5.5f}};

class PlaneDestructorTest : public Testing::EngineTest {
protected:
    // Loads a scene with one plane and returns its component. The mesh handed to the filter stays
    // in `shared`, so a test can compare the asset with the plane's own cut mesh.
    PlaneOfCarTravellingDestructor& MakePlane(bool withCollider, Engine::ComputeBackend backend,
                                              int cells = 10) {
        PlaneOfCarTravellingDestructor* plane = nullptr;
        shared = Grid(cells);
        LoadScene([&] {
            auto& object = Engine::GameObject::Create("Plane");
            object.SetLayer(Engine::Layers::Plane);
            object.AddComponent<Engine::MeshFilter>().mesh = shared;
            if (withCollider) {
                object.AddComponent<Engine::MeshCollider>();
            }
            // Added after the filter and the optional collider, so both are already on the object.
            // The kernel and depth are set while the scene is still being built.
            plane = &object.AddComponent<PlaneOfCarTravellingDestructor>();
            plane->m_destructionGpuKernel = PlaneDestructionKernel::CreateProgram(backend);
            plane->m_holesDepth = 10.0f;
        });
        return *plane;
    }
    // Counts vertices strictly below height 0; one that was cut twice still counts once.
    static int Lowered(const Engine::Mesh& mesh) {
        int count = 0;
        for (const glm::vec3& vertex : mesh.vertices()) {
            count += vertex.y < 0.0f ? 1 : 0;
        }
        return count;
    }
    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kPhysics}};
    // Refers into `systems`, which therefore has to be declared first.
    Engine::PhysicsWorld& world = systems.physics();
    Engine::MeshPtr shared;
};

TEST_F(PlaneDestructorTest, GetInstanceWithoutAPlaneLogsAndGivesNothing) {
    LoadScene([] {});
    EXPECT_TRUE(PlaneOfCarTravellingDestructor::GetInstance().IsAbsent());
    // The second lookup must fail and log again, which gives the count of 2 below.
    EXPECT_TRUE(PlaneOfCarTravellingDestructor::GetInstance().IsAbsent());
    EXPECT_EQ(log.Count(Engine::Log::Level::Error, "There aren't plane Of car travelling!"), 2);
}

TEST_F(PlaneDestructorTest, CutLowersTheVerticesInsideAndRebuildsTheCollider) {
    auto& plane = MakePlane(true, Engine::ComputeBackend::Cpu);
    EXPECT_EQ(PlaneOfCarTravellingDestructor::GetInstance().Raw(), &plane);
    const int rebuildsBefore = plane.planeMeshCollider()->rebuildCount();
    // Taken before the cut, as MovedSince reports the change relative to this version.
    const std::uint64_t before = plane.planeMesh()->version();
    plane.DestructPlane(kSquare);
    EXPECT_EQ(Lowered(*plane.planeMesh()), 9); // x and z of 3, 4, 5
    // What follows the mesh is told the span from the first lowered vertex to the last.
    const auto moved = plane.planeMesh()->MovedSince(before);
    ASSERT_TRUE(moved);
    // The span runs from (3, 3) at index 36 up to, but not including, 61, one past (5, 5) at index
    // 60. It covers 25 vertices though only 9 were lowered, since the ones between them in the
    // rows are included.
    EXPECT_EQ(moved->first, 3u * 11 + 3);
    EXPECT_EQ(moved->end, 5u * 11 + 5 + 1);
    EXPECT_FLOAT_EQ(plane.planeMesh()->vertices()[4 * 11 + 4].y, -10.0f);
    EXPECT_EQ(shared->vertices()[4 * 11 + 4].y, 0.0f); // the shared asset is never cut
    Frames(1);
    EXPECT_GT(plane.planeMeshCollider()->rebuildCount(), rebuildsBefore);

    // Only vertex (4, 4) lies inside this smaller square. It already stands at -10, so another 10
    // takes it to -20.
    plane.DestructPlane({{3.5f, 3.5f}, {4.5f, 3.5f}, {4.5f, 4.5f}, {3.5f, 4.5f}});
    EXPECT_FLOAT_EQ(plane.planeMesh()->vertices()[4 * 11 + 4].y, -20.0f); // cuts accumulate
}

TEST_F(PlaneDestructorTest, PolygonCoveringNoVertexStillReassignsTheCollider) {
    auto& plane = MakePlane(true, Engine::ComputeBackend::Cpu);
    // Lets any rebuild still due from loading happen before the baseline is read.
    Frames(1);
    const int rebuildsBefore = plane.planeMeshCollider()->rebuildCount();
    // The triangle fits within the single square from 3 to 4 on both axes, so it holds no vertex.
    plane.DestructPlane({{3.2f, 3.2f}, {3.8f, 3.2f}, {3.5f, 3.8f}});
    EXPECT_EQ(Lowered(*plane.planeMesh()), 0);
    Frames(1);
    EXPECT_GT(plane.planeMeshCollider()->rebuildCount(), rebuildsBefore);
}

TEST_F(PlaneDestructorTest, PlaneWithoutColliderIsCutWithoutError) {
    auto& plane = MakePlane(false, Engine::ComputeBackend::Cpu);
    plane.DestructPlane(kSquare);
    EXPECT_EQ(Lowered(*plane.planeMesh()), 9);
    EXPECT_EQ(log.Count(Engine::Log::Level::Error, ""), 0);
    // Goes by the level of each entry, whatever its text, and prints the text of one that fails.
    for (const auto& entry : log.Entries()) {
        EXPECT_NE(entry.level, Engine::Log::Level::Error) << entry.text;
    }
}

// The kernel runs over the rows the ring spans when the plane lies in rows of growing z, and over
// every vertex otherwise: a plane laid out the other way round, or one whose vertex was moved out
// of its row since the last cut.
TEST_F(PlaneDestructorTest, KernelRunsOverTheRowsTheRingSpans) {
    struct Case {
        const char* layout;
        int vertices;         // in the kernel's result buffer
        std::uint32_t groups; // ceil(vertices / 64)
    };
    // A 30-cell grid has 31 vertices a row and 961 in all. The square spans z from 2.5 to 5.5, so
    // rows 3, 4 and 5 give 93 vertices and 2 groups of 64; the full 961 need 16.
    for (const Case& c :
         {Case{"rows", 3 * 31, 2}, Case{"reversed", 961, 16}, Case{"moved after a cut", 961, 16}}) {
        SCOPED_TRACE(c.layout);
        auto& plane = MakePlane(false, Engine::ComputeBackend::Cpu, 30);
        const std::string layout = c.layout;
        const Engine::MeshPtr& mesh = plane.planeMesh();
        std::vector<glm::vec3> vertices = mesh->vertices();
        if (layout == "reversed") {
            std::reverse(vertices.begin(), vertices.end());
            std::vector<std::int32_t> triangles = mesh->triangles();
            for (std::int32_t& index : triangles) {
                // Vertex i moved to 960 - i, so remapping the indices keeps the same triangles
                // while the rows now run in falling z.
                index = static_cast<std::int32_t>(vertices.size()) - 1 - index;
            }
            ASSERT_TRUE(mesh->SetVertices(vertices));
            ASSERT_TRUE(mesh->SetTriangles(triangles));
        } else if (layout == "moved after a cut") {
            // Lowers the one vertex at (21, 21) while the rows are still in order. The edit after
            // it breaks that order, so the next cut has to notice the change rather than rely on
            // what held before.
            plane.DestructPlane({{20.5f, 20.5f}, {21.5f, 20.5f}, {21.5f, 21.5f}, {20.5f, 21.5f}});
            vertices = mesh->vertices();
            // The last vertex keeps its index in row 30 but now lies inside the square. A run over
            // rows 3 to 5 would miss it.
            vertices.back() = {4.0f, 0.0f, 4.2f}; // into the square, rows past its z
            ASSERT_TRUE(mesh->SetVertices(vertices));
        }
        auto kernel = PlaneDestructionKernel::Definition();
        // Kept before the CPU function is replaced, so the counting wrapper can still do the real
        // cut.
        const auto cut = kernel.cpu;
        Engine::ThreadGroupSize seen{};
        int seenVertices = 0;
        kernel.programName = "CountingCut";
        kernel.glslSource.clear();
        kernel.cpu = [&](const Engine::CpuKernelInvocation& invocation) {
            seen = invocation.groups;
            seenVertices = invocation.GetBuffer(PlaneDestructionKernel::kResult).count;
            cut(invocation);
        };
        // Installed after the earlier cut, so the recorded numbers belong to the cut below.
        plane.m_destructionGpuKernel =
            Engine::ComputeProgram::Create(kernel, Engine::ComputeBackend::Cpu);
        plane.DestructPlane(kSquare);
        EXPECT_EQ(seenVertices, c.vertices);
        EXPECT_EQ(seen.x, c.groups);
        EXPECT_EQ(seen.y, 1u);
        EXPECT_EQ(seen.z, 1u);
        const bool moved = layout == "moved after a cut";
        EXPECT_EQ(Lowered(*mesh), 9 + (moved ? 2 : 0)); // the other cut's vertex, the moved one
        if (moved) {
            EXPECT_FLOAT_EQ(mesh->vertices().back().y, -10.0f);
        }
    }
}

TEST_F(PlaneDestructorTest, NegativeDepthIsRaisedToZeroByValidation) {
    LoadScene([] {
        auto& object = Engine::GameObject::Create("Plane");
        object.AddComponent<Engine::MeshFilter>().mesh = Grid(2);
        // Set during the build, so the value is already negative when the load validates the
        // component.
        object.AddComponent<PlaneOfCarTravellingDestructor>().m_holesDepth = -3.0f;
    });
    EXPECT_EQ(PlaneOfCarTravellingDestructor::GetInstance()->m_holesDepth, 0.0f);
}

TEST_F(PlaneDestructorTest, BoxRestingOverTheCutFalls) {
    auto& plane = MakePlane(true, Engine::ComputeBackend::Cpu, 20);
    auto& box = Engine::GameObject::Create("box");
    box.transform().SetPosition({10, 0.5f, 10});
    box.AddComponent<Engine::BoxCollider>();
    box.AddComponent<Engine::Rigidbody>().SetMass(1.0f);
    Seconds(2.0); // settles and sleeps
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
    // Lowers the vertices from 8 to 12 on both axes, which leaves a flat floor around the box at
    // -10.
    plane.DestructPlane({{7.5f, 7.5f}, {12.5f, 7.5f}, {12.5f, 12.5f}, {7.5f, 12.5f}});
    Seconds(2.0);
    // Halfway down to the floor, well clear of the resting height. The body was at rest, so the
    // cut also has to set it moving again.
    EXPECT_LT(box.transform().position().y, -5.0f);
}

TEST_F(PlaneDestructorTest, GpuCutMatchesTheCpuCut) {
    auto context = Engine::GlContext::HeadlessAvailable()
                       ? Engine::GlContext::CreateHeadless(64, 64)
                       : nullptr;
    SKIP_OR_FAIL_WITHOUT_GL(context != nullptr);
    // The GL context has to exist before this call, since the GPU program is created in it.
    auto& plane = MakePlane(true, Engine::ComputeBackend::Gpu);
    plane.DestructPlane(kSquare);
    std::vector<glm::vec3> gpu = plane.planeMesh()->vertices();
    std::vector<glm::vec3> cpu = Grid(10)->vertices();
    // Starts from a fresh uncut grid with the same depth MakePlane sets, so the two results should
    // agree.
    PlaneDestructionKernel::CutHoles(cpu, kSquare, 10.0f);
    // Exact comparison of all vertices, with no tolerance, including those outside the square.
    EXPECT_EQ(gpu, cpu);
}

} // namespace
