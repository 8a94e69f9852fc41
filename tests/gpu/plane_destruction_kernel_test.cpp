#include "fixture/gl_required.h"
#include "gpu/plane_destruction_kernel.h"
#include "platform/compute/compute_buffer.h"
#include "platform/core/log.h"
#include "platform/render/gl_context.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::PlaneDestructionKernel;
using Engine::ComputeBackend;
using Engine::ComputeBuffer;
using Engine::ComputeProgram;
using Engine::GlContext;
using Polygon = std::vector<glm::vec2>;
using Vertices = std::vector<glm::vec3>;

// One cut the way the plane destructor makes it: upload both buffers, bind them to kernel 0,
// dispatch ceil(V / X) groups (as 32-bit floats), release the polygon, read "Result" back.
struct CutResult {
    Vertices vertices;
    int groupsX = 0;
};

CutResult Cut(ComputeProgram& program, const Vertices& vertices, const Polygon& polygon,
              float depth) {
    CutResult cut;
    EXPECT_TRUE(program.SetFloat(0, "HolesDepth", depth));
    ComputeBuffer zone(static_cast<int>(polygon.size()), 8);
    EXPECT_TRUE(zone.SetData(std::span<const glm::vec2>(polygon)));
    EXPECT_TRUE(program.SetBuffer(0, "ZoneOfDestructionVertices", zone));
    ComputeBuffer result(static_cast<int>(vertices.size()), 12);
    EXPECT_TRUE(result.SetData(std::span<const glm::vec3>(vertices)));
    EXPECT_TRUE(program.SetBuffer(0, "Result", result));
    const Engine::ThreadGroupSize size = program.GetKernelThreadGroupSizes(0);
    cut.groupsX = static_cast<int>(
        std::ceil(static_cast<float>(vertices.size()) / static_cast<float>(size.x)));
    EXPECT_TRUE(
        program.Dispatch(0, cut.groupsX, static_cast<int>(size.y), static_cast<int>(size.z)));
    zone.Release();
    cut.vertices.resize(vertices.size());
    EXPECT_TRUE(result.GetData(std::span<glm::vec3>(cut.vertices)));
    return cut;
}

// A flat grid like the play plane's mesh: columns x rows vertices, `spacing` apart, at height y.
Vertices Grid(int columns, int rows, float spacing, float y = 0.0f) {
    Vertices vertices;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            vertices.emplace_back(static_cast<float>(column) * spacing, y,
                                  static_cast<float>(row) * spacing);
        }
    }
    return vertices;
}

// ---- The inside test, on the CPU twin -----------------------------------------------------

struct InsideCase {
    const char* what;
    glm::vec2 point;
    bool inside;
};

void ExpectCases(const Polygon& polygon, const std::vector<InsideCase>& cases) {
    Polygon reversed(polygon.rbegin(), polygon.rend());
    for (const InsideCase& c : cases) {
        EXPECT_EQ(PlaneDestructionKernel::IsInsidePolygon(c.point, polygon), c.inside) << c.what;
        // The ring's direction never matters.
        EXPECT_EQ(PlaneDestructionKernel::IsInsidePolygon(c.point, reversed), c.inside)
            << c.what << " (reversed ring)";
    }
}

TEST(PlaneDestructionInside, SquareIsStrictOnItsOutline) {
    ExpectCases({{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                {
                    {"centre", {2, 2}, true},
                    {"just inside a corner", {3.999f, 3.999f}, true},
                    {"just inside the left edge", {0.001f, 2}, true},
                    {"right of it", {5, 2}, false},
                    {"left of it (the ray crosses both sides)", {-1, 2}, false},
                    {"above it", {2, 5}, false},
                    {"on the left edge", {0, 2}, false},
                    {"on the right edge", {4, 2}, false},
                    {"on the bottom edge (horizontal)", {2, 0}, false},
                    {"on the top edge (horizontal)", {2, 4}, false},
                    {"on a corner", {0, 0}, false},
                    {"on the opposite corner", {4, 4}, false},
                });
}

TEST(PlaneDestructionInside, ConcavePolygonExcludesItsNotch) {
    // A U: base y 0..2 across x 0..6, arms x 0..2 and 4..6 up to y 6, notch between them.
    ExpectCases({{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}},
                {
                    {"left arm", {1, 4}, true},
                    {"right arm", {5, 4}, true},
                    {"base under the notch", {3, 1}, true},
                    {"in the notch", {3, 4}, false},
                    {"between the arms' tops", {3, 6}, false},
                    {"on the notch's floor", {3, 2}, false},
                    {"on the notch's wall", {4, 4}, false},
                    {"ray through the notch's corners, left arm", {1, 2}, true},
                    {"ray through the notch's corners, right arm", {5, 2}, true},
                    {"left of the notch's corner height", {-1, 2}, false},
                });
}

TEST(PlaneDestructionInside, RayThroughAVertexCountsOnce) {
    ExpectCases({{0, 0}, {4, 0}, {2, 4}}, {
                                              {"inside", {1, 1}, true},
                                              {"level with the apex, left of it", {-1, 4}, false},
                                              {"level with the base corners, left", {-1, 0}, false},
                                              {"inside at the apex's x", {2, 3.9f}, true},
                                          });
}

TEST(PlaneDestructionInside, SelfCrossingRingUsesEvenOdd) {
    // A bow tie: two lobes meeting at (2, 2).
    ExpectCases({{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {
                                                      {"left lobe", {1, 2}, true},
                                                      {"right lobe", {3, 2}, true},
                                                      {"between the lobes, below", {2, 1}, false},
                                                      {"the crossing point", {2, 2}, false},
                                                  });
}

TEST(PlaneDestructionInside, RingsOfFewerThanThreeOrNoAreaEncloseNothing) {
    const glm::vec2 p{1, 0};
    EXPECT_FALSE(PlaneDestructionKernel::IsInsidePolygon(p, {}));
    const Polygon one{{1, 0}};
    EXPECT_FALSE(PlaneDestructionKernel::IsInsidePolygon(p, one));
    const Polygon two{{0, -1}, {3, 1}};
    EXPECT_FALSE(PlaneDestructionKernel::IsInsidePolygon({1.5f, 0}, two));
    const Polygon line{{0, 0}, {2, 0}, {4, 0}};
    EXPECT_FALSE(PlaneDestructionKernel::IsInsidePolygon(p, line));
    EXPECT_FALSE(PlaneDestructionKernel::IsInsidePolygon({1, 1}, line));
}

// The trail's polygon: the crossed segment (0,0)-(4,0) is walked to its end, the loop goes
// round the rectangle x 2..4, y 0..3, dips to (2,-1) past the crossing point X = (2, 0), and the
// ring closes X -> (0,0) back along the crossed segment: two zero-width spikes.
TEST(PlaneDestructionInside, TrailLoopSpikesCutNothing) {
    ExpectCases({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, -1}, {2, 0}},
                {
                    {"inside the loop", {3, 1.5f}, true},
                    {"just inside the loop's left side", {2.001f, 1}, true},
                    {"on the spike along the crossed segment", {1, 0}, false},
                    {"beside that spike", {1, 0.5f}, false},
                    {"under that spike", {1, -0.5f}, false},
                    {"on the spike below the crossing", {2, -0.5f}, false},
                    {"beside the spike below the crossing", {2.5f, -0.5f}, false},
                    {"on the loop's bottom edge", {3, 0}, false},
                    {"on the loop's left side", {2, 1}, false},
                });
}

// ---- The kernel contract, on both backends ------------------------------------------------

class PlaneDestructionContract : public ::testing::TestWithParam<ComputeBackend> {
protected:
    void SetUp() override {
        if (GetParam() == ComputeBackend::Gpu) {
            SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable());
            context = GlContext::CreateHeadless(4, 4);
            ASSERT_NE(context, nullptr);
        }
        program = PlaneDestructionKernel::CreateProgram();
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->Backend(), GetParam());
    }

    Engine::Log::Capture log;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<ComputeProgram> program;
};

TEST_P(PlaneDestructionContract, KernelZeroOfGroupWidth64) {
    EXPECT_EQ(program->Name(), "PlaneDestruction");
    EXPECT_EQ(program->FindKernel("CutHoles"), 0);
    EXPECT_EQ(program->GetKernelThreadGroupSizes(0), (Engine::ThreadGroupSize{64, 1, 1}));
}

TEST_P(PlaneDestructionContract, LowersVerticesInsideByTheDepthAndLeavesTheRestExact) {
    // 1000 vertices at height 0.25, half a unit apart: x 0..19.5, z 0..12.
    const Vertices before = Grid(40, 25, 0.5f, 0.25f);
    ASSERT_EQ(before.size(), 1000u);
    const Polygon square{{2.2f, 2.2f}, {6.2f, 2.2f}, {6.2f, 6.2f}, {2.2f, 6.2f}};
    const CutResult cut = Cut(*program, before, square, 1.5f);
    EXPECT_EQ(cut.groupsX, 16); // 1000 threads in groups of 64; the last 24 threads idle

    int lowered = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const glm::vec3& b = before[i];
        const glm::vec3& a = cut.vertices[i];
        const bool inside = b.x > 2.2f && b.x < 6.2f && b.z > 2.2f && b.z < 6.2f;
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.z, b.z) << i;
        EXPECT_EQ(a.y, inside ? 0.25f - 1.5f : 0.25f) << i;
        lowered += inside ? 1 : 0;
    }
    EXPECT_EQ(lowered, 8 * 8); // x and z in 2.5 .. 6.0
    for (const auto& entry : log.Entries()) {
        EXPECT_NE(entry.level, Engine::Log::Level::Error) << entry.text;
    }
}

TEST_P(PlaneDestructionContract, VerticesOnTheOutlineStay) {
    const Vertices before = Grid(10, 10, 1.0f);
    // Corners and edges run through grid vertices; only the 3 x 3 strictly inside go down.
    const Polygon square{{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    const Vertices after = Cut(*program, before, square, 1.0f).vertices;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const glm::vec3& b = before[i];
        const bool inside = b.x > 2 && b.x < 6 && b.z > 2 && b.z < 6;
        EXPECT_EQ(after[i].y, inside ? -1.0f : 0.0f) << b.x << ", " << b.z;
    }
}

TEST_P(PlaneDestructionContract, PolygonCoveringNoVertexOrZeroDepthChangesNothing) {
    const Vertices before = Grid(10, 10, 1.0f);
    // Between grid lines: inside the ring lies no vertex.
    const Polygon between{{3.1f, 3.1f}, {3.9f, 3.1f}, {3.9f, 3.9f}, {3.1f, 3.9f}};
    EXPECT_EQ(Cut(*program, before, between, 2.0f).vertices, before);
    const Polygon big{{-1, -1}, {20, -1}, {20, 20}, {-1, 20}};
    EXPECT_EQ(Cut(*program, before, big, 0.0f).vertices, before);
}

TEST_P(PlaneDestructionContract, OverlappingCutsAccumulate) {
    const Vertices before = Grid(10, 10, 1.0f);
    const Polygon first{{0.5f, 0.5f}, {5.5f, 0.5f}, {5.5f, 5.5f}, {0.5f, 5.5f}};
    const Polygon second{{3.5f, 3.5f}, {8.5f, 3.5f}, {8.5f, 8.5f}, {3.5f, 8.5f}};
    const Vertices once = Cut(*program, before, first, 1.0f).vertices;
    const Vertices twice = Cut(*program, once, second, 1.0f).vertices;
    auto heightAt = [&](int x, int z) { return twice[static_cast<std::size_t>(z) * 10 + x].y; };
    EXPECT_EQ(heightAt(2, 2), -1.0f); // first only
    EXPECT_EQ(heightAt(7, 7), -1.0f); // second only
    EXPECT_EQ(heightAt(4, 4), -2.0f); // both
    EXPECT_EQ(heightAt(9, 0), 0.0f);  // neither
}

INSTANTIATE_TEST_SUITE_P(Backends, PlaneDestructionContract,
                         ::testing::Values(ComputeBackend::Cpu, ComputeBackend::Gpu),
                         [](const auto& info) {
                             return std::string(Engine::ToString(info.param));
                         });

// ---- GPU and CPU give the same bits ---------------------------------------------------------

// A star-shaped ring around a centre; with `snap` its corners sit on grid points, so edges run
// exactly through mesh vertices and the outline cases are exercised too.
Polygon RandomRing(std::mt19937& random, glm::vec2 centre, float radius, bool snap) {
    std::uniform_int_distribution<int> corners(5, 150); // past one group's width
    std::uniform_real_distribution<float> reach(0.2f, 1.0f);
    const int count = corners(random);
    Polygon ring;
    for (int i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const float r = radius * reach(random);
        glm::vec2 corner = centre + glm::vec2(std::cos(angle), std::sin(angle)) * r;
        if (snap) {
            corner = glm::vec2(std::round(corner.x * 2.0f), std::round(corner.y * 2.0f)) * 0.5f;
        }
        ring.push_back(corner);
    }
    return ring;
}

TEST(PlaneDestructionBackends, GpuAndCpuCutTheSameRandomMeshIdentically) {
    SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable());
    auto context = GlContext::CreateHeadless(4, 4);
    ASSERT_NE(context, nullptr);
    auto gpu = PlaneDestructionKernel::CreateProgram(ComputeBackend::Gpu);
    auto cpu = PlaneDestructionKernel::CreateProgram(ComputeBackend::Cpu);
    ASSERT_NE(gpu, nullptr);
    ASSERT_NE(cpu, nullptr);

    std::mt19937 random(20240611);
    // A 200 x 150 plane, half a unit apart; a third of the vertices jittered off the grid.
    Vertices mesh = Grid(200, 150, 0.5f);
    std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
    std::bernoulli_distribution jittered(1.0 / 3.0);
    for (glm::vec3& v : mesh) {
        if (jittered(random)) {
            v.x += jitter(random);
            v.z += jitter(random);
        }
    }
    std::uniform_real_distribution<float> x(5.0f, 95.0f);
    std::uniform_real_distribution<float> z(5.0f, 70.0f);
    std::uniform_real_distribution<float> radius(2.0f, 20.0f);
    std::uniform_real_distribution<float> depth(0.5f, 3.0f);

    Vertices onGpu = mesh;
    Vertices onCpu = mesh;
    // The plain inside test of every vertex, no bounding box: what both kernels must match.
    Vertices exact = mesh;
    std::size_t lowered = 0;
    for (int cut = 0; cut < 24; ++cut) {
        // One draw a statement: arguments are evaluated in no set order (g++ takes them right to
        // left on x86-64, left to right on ARM64), and the mesh must be the same on both.
        const float r = radius(random);
        const glm::vec2 centre{x(random), z(random)};
        Polygon ring = RandomRing(random, centre, r, cut % 2 == 0);
        if (cut % 3 == 0) {
            // Close it like a trail does: back along the first edge to a point on it.
            ring.push_back(ring.front() * 0.5f + ring[1] * 0.5f);
        }
        const float d = depth(random);
        onGpu = Cut(*gpu, onGpu, ring, d).vertices;
        onCpu = Cut(*cpu, onCpu, ring, d).vertices;
        for (glm::vec3& v : exact) {
            if (PlaneDestructionKernel::IsInsidePolygon({v.x, v.z}, ring)) {
                v.y = v.y - d;
            }
        }
        ASSERT_EQ(std::memcmp(exact.data(), onCpu.data(), exact.size() * sizeof(glm::vec3)), 0)
            << "cut " << cut << ": the box test changed the CPU's result";
        ASSERT_EQ(std::memcmp(onGpu.data(), onCpu.data(), onGpu.size() * sizeof(glm::vec3)), 0)
            << "cut " << cut << " differs";
    }
    for (std::size_t i = 0; i < mesh.size(); ++i) {
        lowered += onCpu[i].y < mesh[i].y ? 1 : 0;
    }
    // The comparison means something only if holes were cut and some plane was left.
    EXPECT_GT(lowered, mesh.size() / 20);
    EXPECT_LT(lowered, mesh.size());
}

// ---- The twin gives the same bits on every processor -------------------------------------

// A fraction in [0, 1) from the generator's raw output: std::mt19937 is specified bit for bit,
// the standard's distributions and <cmath>'s sin and cos are not, so the fixture uses neither.
float Fraction(std::mt19937& random) {
    return static_cast<float>(random() >> 8) * 0x1p-24f;
}

// The point at `along` (0..4) on the outline of the unit square around the origin, walked
// anticlockwise from (1, -1): a star's corner directions without trigonometry.
glm::vec2 OnUnitSquare(float along) {
    if (along < 1.0f) {
        return {1.0f, along * 2.0f - 1.0f};
    }
    if (along < 2.0f) {
        return {1.0f - (along - 1.0f) * 2.0f, 1.0f};
    }
    if (along < 3.0f) {
        return {-1.0f, 1.0f - (along - 2.0f) * 2.0f};
    }
    return {(along - 3.0f) * 2.0f - 1.0f, -1.0f};
}

// FNV-1a over the vertices' bytes.
std::uint64_t Digest(const Vertices& vertices) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(vertices.data());
    for (std::size_t i = 0; i < vertices.size() * sizeof(glm::vec3); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// The phone and the desktop must cut the same holes from the same trail. Every sum of a product
// below (a jittered vertex, a ring's corner, a hole's depth) is one a compiler may fuse into a
// multiply-add with a single rounding, as g++ does for ARM64 unless told not to; the digest is
// the x86-64 result, which has no such fusing. A change to the kernel's results changes it on
// purpose: then print the new digest here and check that the GPU test above still agrees.
TEST(PlaneDestructionTwin, CutsTheSameBitsOnEveryProcessor) {
    std::mt19937 random(20240611);
    Vertices mesh = Grid(120, 80, 0.5f);
    for (glm::vec3& v : mesh) {
        if (Fraction(random) < 1.0f / 3.0f) {
            v.x = v.x + (Fraction(random) - 0.5f) * 0.5f;
            v.z = v.z + (Fraction(random) - 0.5f) * 0.5f;
        }
    }
    auto program = PlaneDestructionKernel::CreateProgram(ComputeBackend::Cpu);
    ASSERT_NE(program, nullptr);
    Vertices cut = mesh;
    for (int hole = 0; hole < 16; ++hole) {
        const glm::vec2 centre{5.0f + Fraction(random) * 50.0f, 5.0f + Fraction(random) * 30.0f};
        const float radius = 2.0f + Fraction(random) * 10.0f;
        const int corners = 5 + static_cast<int>(random() % 120u);
        Polygon ring;
        for (int i = 0; i < corners; ++i) {
            const float along = 4.0f * static_cast<float>(i) / static_cast<float>(corners);
            glm::vec2 corner = centre + OnUnitSquare(along) * (radius * (0.2f + Fraction(random)));
            if (hole % 2 == 0) {
                corner = glm::vec2(std::round(corner.x * 2.0f), std::round(corner.y * 2.0f)) * 0.5f;
            }
            ring.push_back(corner);
        }
        if (hole % 3 == 0) {
            ring.push_back(ring.front() * 0.5f + ring[1] * 0.5f);
        }
        cut = Cut(*program, cut, ring, 0.5f + Fraction(random) * 2.5f).vertices;
    }
    std::size_t lowered = 0;
    for (std::size_t i = 0; i < mesh.size(); ++i) {
        lowered += cut[i].y < mesh[i].y ? 1 : 0;
    }
    EXPECT_GT(lowered, mesh.size() / 20);
    EXPECT_LT(lowered, mesh.size());
    EXPECT_EQ(Digest(cut), 0xc41a6745169a4181ull)
        << std::hex << "digest 0x" << Digest(cut) << std::dec << ", " << lowered
        << " vertices lowered";
}

} // namespace
