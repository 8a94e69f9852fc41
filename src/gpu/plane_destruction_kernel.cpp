/*
 * Lowers the mesh vertices that lie inside a polygon, as a compute kernel with a GLSL form and a
 * CPU form under one definition. RunOnCpu unpacks a dispatch's buffers and CutHoles takes spans
 * directly; both end in CutRange, which rejects vertices by the polygon's box, then runs IsInside
 * on the rest. Vertices are changed in place.
 */
#include "gpu/plane_destruction_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace Brimvale::Core::GamePlay {

extern const char* const kPlaneDestructionGlsl;

namespace {

// The buffers are read as packed floats: the vector types must carry no padding.
static_assert(sizeof(glm::vec2) == 8 && sizeof(glm::vec3) == 12);

// Mirrors IsBetween and IsInsidePolygon of plane_destruction.comp line for line; keep the two in
// step (same operations, same order) or the GPU and CPU holes drift apart.
bool IsBetween(float value, float a, float b) {
    // The ends may come in either order and both count: 2 lies between 4 and 0. A NaN gives false.
    return (a <= value && value <= b) || (b <= value && value <= a);
}

// Even-odd test: counts the edges crossed by a ray from the point toward larger x. Each edge joins
// vertex i to the one before it, starting from the last, so the ring closes without repeating its
// first vertex. In the square (0,0), (4,0), (4,4), (0,4), the point (1,2) crosses only the edge at
// x = 4 and is inside.
bool IsInside(float px, float py, const float* zone, std::size_t count) {
    if (count < 3) {
        return false;
    }
    bool inside = false;
    std::size_t previous = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const float ax = zone[2 * i];
        const float ay = zone[2 * i + 1];
        const float bx = zone[2 * previous];
        const float by = zone[2 * previous + 1];
        previous = i;
        const float across = (px - ax) * (by - ay);
        const float along = (py - ay) * (bx - ax);
        // Equal products mean the point is on the edge's endless line; the two range checks narrow
        // that to the edge itself. For (4,2) on the edge from (4,4) to (4,0) both products are 0,
        // so it is outside.
        if (across == along && IsBetween(px, ax, bx) && IsBetween(py, ay, by)) {
            return false;
        }
        // The strict comparison on both ends counts a shared vertex once where the outline passes
        // through it, and skips level edges, so by - ay is not zero below.
        if ((ay > py) != (by > py)) {
            // Compares against the crossing's x without dividing; multiplying by a negative by -
            // ay turns the comparison round.
            const bool left = (by > ay) ? (across < along) : (across > along);
            if (left) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The polygon's box as GroupBox of the GLSL gathers it: exact minimum and maximum, opened to
// everything by a NaN coordinate.
struct Box {
    float lowX, lowY, highX, highY;
};

Box PolygonBox(const float* zone, std::size_t count) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starts inside out, so an empty polygon leaves a box that no vertex can enter.
    Box box{kInfinity, kInfinity, -kInfinity, -kInfinity};
    for (std::size_t i = 0; i < count; ++i) {
        const float x = zone[2 * i];
        const float y = zone[2 * i + 1];
        // An edge with a NaN end never counts as crossed, so IsInside can accept points beyond the
        // other vertices' box. A box built from those alone would drop them and change the result.
        if (std::isnan(x) || std::isnan(y)) {
            return Box{-kInfinity, -kInfinity, kInfinity, kInfinity};
        }
        box.lowX = std::min(box.lowX, x);
        box.lowY = std::min(box.lowY, y);
        box.highX = std::max(box.highX, x);
        box.highY = std::max(box.highY, y);
    }
    return box;
}

// The threads [0, threads) of one dispatch; threads past the last vertex do nothing.
void CutRange(float* result, std::size_t vertexCount, const float* zone, std::size_t zoneCount,
              float holesDepth, std::uint64_t threads) {
    // Dispatches come in whole groups: 100 vertices need two groups of 64, and the 28 spare
    // threads are cut off here. The minimum is taken in 64 bits, before narrowing.
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(threads, vertexCount));
    const Box box = PolygonBox(zone, zoneCount);
    for (std::size_t vertex = 0; vertex < end; ++vertex) {
        float* position = result + 3 * vertex;
        const float x = position[0];
        const float z = position[2];
        // Written as a negated "within" so that a vertex with a NaN x or z is skipped too.
        if (!(x >= box.lowX && x <= box.highX && z >= box.lowY && z <= box.highY)) {
            continue;
        }
        if (IsInside(x, z, zone, zoneCount)) {
            // Works on the current height, so cutting twice with a depth of 5 takes a vertex from
            // 0 to -10.
            position[1] = position[1] - holesDepth;
        }
    }
}

void RunOnCpu(const Engine::CpuKernelInvocation& invocation) {
    const Engine::CpuBufferView zone =
        invocation.GetBuffer(PlaneDestructionKernel::kZoneOfDestructionVertices);
    const Engine::CpuBufferView result = invocation.GetBuffer(PlaneDestructionKernel::kResult);
    if (!zone || !result) {
        return;
    }
    // Counts come from the bytes, as the shader's length() does, whatever stride was declared.
    const std::size_t zoneBytes = static_cast<std::size_t>(zone.count) * zone.stride;
    const std::size_t resultBytes = static_cast<std::size_t>(result.count) * result.stride;
    // A result buffer of 1200 bytes holds 300 floats, so 100 vertices; bytes short of a whole
    // vertex are ignored.
    CutRange(result.As<float>(), resultBytes / 4 / 3, zone.As<const float>(), zoneBytes / 8,
             invocation.GetFloat(PlaneDestructionKernel::kHolesDepth), invocation.ThreadsX());
}

} // namespace

Engine::ComputeKernelDefinition PlaneDestructionKernel::Definition() {
    Engine::ComputeKernelDefinition definition;
    definition.programName = kProgramName;
    definition.kernelName = kKernelName;
    definition.groupSize = {kGroupSizeX, 1, 1};
    definition.floatParameters = {kHolesDepth};
    definition.buffers = {kZoneOfDestructionVertices, kResult};
    definition.glslSource = kPlaneDestructionGlsl;
    definition.cpu = RunOnCpu;
    return definition;
}

void PlaneDestructionKernel::Register() {
    // Threads arriving together wait until the first has finished registering.
    static std::once_flag once;
    std::call_once(once, [] { Engine::ComputeProgram::Register(Definition()); });
}

std::unique_ptr<Engine::ComputeProgram>
PlaneDestructionKernel::CreateProgram(Engine::ComputeBackend backend) {
    Register();
    return Engine::ComputeProgram::Create(kProgramName, backend);
}

const char* PlaneDestructionKernel::GlslSource() {
    return kPlaneDestructionGlsl;
}

bool PlaneDestructionKernel::IsInsidePolygon(glm::vec2 point, std::span<const glm::vec2> polygon) {
    // The vec2's y carries the plane's z. Reading the span as floats relies on the size assertion
    // above.
    return IsInside(point.x, point.y, reinterpret_cast<const float*>(polygon.data()),
                    polygon.size());
}

void PlaneDestructionKernel::CutHoles(std::span<glm::vec3> vertices,
                                      std::span<const glm::vec2> polygon, float holesDepth) {
    CutRange(reinterpret_cast<float*>(vertices.data()), vertices.size(),
             reinterpret_cast<const float*>(polygon.data()), polygon.size(), holesDepth,
             vertices.size());
}

} // namespace Brimvale::Core::GamePlay
