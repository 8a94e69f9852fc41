/*
 * Cuts holes into the play plane by letting a compute kernel lower the mesh vertices inside a
 * polygon. Awake gives the plane its own mesh, shares it with the collider and runs the kernel
 * once. Each DestructPlane call then narrows the vertices to a range, uploads that range with the
 * polygon, reads the result back and writes the changed part into the mesh before the collider is
 * set again. All these steps index the same range, so the mesh must not change between choosing
 * the range and writing it back.
 */
#include "plane/plane_of_car_travelling_destructor.h"

#include "gpu/plane_destruction_kernel.h"
#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_program.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/scene/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace Brimvale::Core::GamePlay {

namespace {
constexpr int kKernel = 0; // the program's only kernel; compute programs have no lookup by name
}

Engine::Ref<PlaneOfCarTravellingDestructor> PlaneOfCarTravellingDestructor::GetInstance() {
    if (s_instance.IsAbsent()) {
        Engine::Log::Error("There aren't plane Of car travelling!");
        return {};
    }
    return s_instance;
}

void PlaneOfCarTravellingDestructor::Awake() {
    // A later plane's Awake overwrites this, so GetInstance returns the plane that woke last.
    s_instance = Engine::Ref<PlaneOfCarTravellingDestructor>(this);
    auto* filter = gameObject().GetComponent<Engine::MeshFilter>();
    if (filter == nullptr || !filter->mesh) {
        Engine::Log::Error("The play plane " + name() + " has no mesh to cut");
    } else {
        // The plane's own instance: cuts never reach a mesh other objects share.
        m_planeMesh = std::make_shared<Engine::Mesh>(*filter->mesh);
        filter->mesh = m_planeMesh;
    }
    m_planeMeshCollider =
        Engine::Ref<Engine::MeshCollider>(gameObject().GetComponent<Engine::MeshCollider>());
    // Filter and collider now hold the same Mesh object, so a cut is written once for both.
    if (m_planeMeshCollider && m_planeMesh) {
        m_planeMeshCollider->SetSharedMesh(m_planeMesh);
    }
    if (m_planeMesh) {
        CheckRows(); // at set-up, so the first cut does not pay for it
    }
    WarmUpKernel();
}

void PlaneOfCarTravellingDestructor::OnValidate() {
    if (m_holesDepth < 0.0f) {
        m_holesDepth = 0.0f;
    }
}

void PlaneOfCarTravellingDestructor::DestructPlane(
    const std::vector<glm::vec2>& verticesOfZoneOfDestruction) {
    if (!m_planeMesh || !m_destructionGpuKernel) {
        Engine::Log::Error("The play plane " + name() + " cannot be cut: no mesh or no kernel");
        return;
    }
    const Engine::VertexRange reach = VerticesWithin(verticesOfZoneOfDestruction);
    const std::vector<glm::vec3> lowered = DispatchShader(verticesOfZoneOfDestruction, reach);
    // Only the positions change: triangles and every other vertex datum stay (the plane is drawn
    // flat-shaded, so its normals need no update); the bounds follow the lowered vertices.
    if (lowered.size() == reach.end - reach.first) {
        // Has to be read before the writes below move the mesh version on. A cut keeps every z, so
        // a current row verdict stays true and is carried over to the new version; an outdated one
        // must stay outdated.
        const bool checked = m_rowsCheckedVersion == m_planeMesh->version();
        // Written from the first lowered vertex to the last: what follows the mesh looks there.
        const auto current =
            m_planeMesh->vertices().begin() + static_cast<std::ptrdiff_t>(reach.first);
        // Trims unchanged vertices from both ends. If only entries 2 and 3 of 6 were lowered,
        // first becomes 2 and end 4, and two vertices are written. If none changed, first reaches
        // the size and the span is empty.
        std::size_t first = 0;
        while (first < lowered.size() &&
               lowered[first] == current[static_cast<std::ptrdiff_t>(first)]) {
            ++first;
        }
        std::size_t end = lowered.size();
        while (end > first && lowered[end - 1] == current[static_cast<std::ptrdiff_t>(end - 1)]) {
            --end;
        }
        m_planeMesh->SetVertices(reach.first + first,
                                 std::span(lowered).subspan(first, end - first));
        m_planeMesh->RecalculateBounds();
        if (checked) {
            m_rowsCheckedVersion = m_planeMesh->version();
        }
    }
    TryUpdatePlaneMeshCollider();
}

void PlaneOfCarTravellingDestructor::CheckRows() {
    if (m_rowsCheckedVersion == m_planeMesh->version()) {
        return;
    }
    const std::vector<glm::vec3>& vertices = m_planeMesh->vertices();
    m_rowsCheckedVersion = m_planeMesh->version();
    m_inRows = true;
    // Equal z must pass, because the vertices of one row share it: 0, 0, 2, 2 is in rows, while 0,
    // 2, 0 is not. The walk stops at the first pair out of order.
    for (std::size_t i = 1; i < vertices.size() && m_inRows; ++i) {
        m_inRows = vertices[i - 1].z <= vertices[i].z; // false for a NaN too
    }
}

Engine::VertexRange
PlaneOfCarTravellingDestructor::VerticesWithin(const std::vector<glm::vec2>& ring) {
    const std::vector<glm::vec3>& vertices = m_planeMesh->vertices();
    // A ring of fewer than three points encloses nothing (and an empty buffer cannot be made).
    if (ring.size() < 3 || vertices.empty()) {
        // The empty range makes DispatchShader return before it creates a buffer.
        return {};
    }
    CheckRows();
    // The ring's y is compared with the mesh's z: the polygon lies in the horizontal plane.
    float low = ring.front().y;
    float high = low;
    for (const glm::vec2& point : ring) {
        // Tested by hand, because std::min and std::max with these arguments would pass over a NaN
        // and leave too narrow a span.
        if (std::isnan(point.x) || std::isnan(point.y)) {
            return {0, vertices.size()}; // the kernel's box opens to everything
        }
        low = std::min(low, point.y);
        high = std::max(high, point.y);
    }
    if (!m_inRows) {
        return {0, vertices.size()};
    }
    // Both searches need the sorted z that CheckRows confirmed. With rows of three vertices at z
    // 0, 2, 4, 6 and 8 and a ring from 3 to 6, first is 6 and end is 12: the rows at 4 and 6, with
    // the row on the ring's edge included. A ring beside the plane gives an empty range.
    const auto first = std::lower_bound(vertices.begin(), vertices.end(), low,
                                        [](const glm::vec3& v, float z) { return v.z < z; });
    const auto end = std::upper_bound(first, vertices.end(), high,
                                      [](float z, const glm::vec3& v) { return z < v.z; });
    return {static_cast<std::size_t>(first - vertices.begin()),
            static_cast<std::size_t>(end - vertices.begin())};
}

std::vector<glm::vec3> PlaneOfCarTravellingDestructor::DispatchShader(
    const std::vector<glm::vec2>& verticesOfZoneOfDestruction,
    const Engine::VertexRange& vertices) {
    const auto from = m_planeMesh->vertices().begin() + static_cast<std::ptrdiff_t>(vertices.first);
    const std::vector<glm::vec3> current(
        from, from + static_cast<std::ptrdiff_t>(vertices.end - vertices.first));
    if (current.empty()) {
        return current;
    }
    std::unique_ptr<Engine::ComputeBuffer> planeVerticesBuffer;
    std::unique_ptr<Engine::ComputeBuffer> zoneBuffer;
    PutValuesToShader(verticesOfZoneOfDestruction, vertices, planeVerticesBuffer, zoneBuffer);

    const Engine::ThreadGroupSize groupSize =
        m_destructionGpuKernel->GetKernelThreadGroupSizes(kKernel);
    const auto vertexCount = static_cast<float>(current.size());
    // Rounded up so that the last, partly filled group runs too: 100 vertices in groups of 64 need
    // 2 groups, and rounding down would leave 36 vertices uncut.
    const int groupsX = static_cast<int>(std::ceil(vertexCount / static_cast<float>(groupSize.x)));
    m_destructionGpuKernel->Dispatch(kKernel, groupsX, static_cast<int>(groupSize.y),
                                     static_cast<int>(groupSize.z));
    // The ring has served its purpose once dispatched; the vertex buffer must live on until
    // GetData has read the cut from it.
    zoneBuffer.reset();

    std::vector<glm::vec3> result(current.size());
    if (!planeVerticesBuffer->GetData(result.data(), result.size() * sizeof(glm::vec3))) {
        Engine::Log::Error("The play plane's cut could not be read back; the plane stays whole");
        return current;
    }
    return result;
}

// Hands both buffers to the caller, who has to keep them through the dispatch and reads the cut
// vertices from planeVerticesBuffer.
void PlaneOfCarTravellingDestructor::PutValuesToShader(
    const std::vector<glm::vec2>& verticesOfDestructionZone, const Engine::VertexRange& vertices,
    std::unique_ptr<Engine::ComputeBuffer>& planeVerticesBuffer,
    std::unique_ptr<Engine::ComputeBuffer>& zoneOfDestructionVerticesGpuBuffer) {
    // Sent with every cut, because the warm-up set the depth to 0 on this same program and clones
    // of the plane share it.
    m_destructionGpuKernel->SetFloat(kKernel, PlaneDestructionKernel::kHolesDepth, m_holesDepth);
    zoneOfDestructionVerticesGpuBuffer =
        CreateZoneOfDestructionVerticesGpuBuffer(verticesOfDestructionZone);
    m_destructionGpuKernel->SetBuffer(kKernel, PlaneDestructionKernel::kZoneOfDestructionVertices,
                                      *zoneOfDestructionVerticesGpuBuffer);
    planeVerticesBuffer = CreatePlaneVerticesBuffer(vertices);
    m_destructionGpuKernel->SetBuffer(kKernel, PlaneDestructionKernel::kResult,
                                      *planeVerticesBuffer);
}

std::unique_ptr<Engine::ComputeBuffer>
PlaneOfCarTravellingDestructor::CreateZoneOfDestructionVerticesGpuBuffer(
    const std::vector<glm::vec2>& verticesOfZoneOfDestruction) const {
    auto buffer = std::make_unique<Engine::ComputeBuffer>(
        static_cast<int>(verticesOfZoneOfDestruction.size()), m_sizeOfVector2,
        m_destructionGpuKernel->Backend());
    buffer->SetData(verticesOfZoneOfDestruction.data(),
                    verticesOfZoneOfDestruction.size() * sizeof(glm::vec2));
    return buffer;
}

std::unique_ptr<Engine::ComputeBuffer> PlaneOfCarTravellingDestructor::CreatePlaneVerticesBuffer(
    const Engine::VertexRange& vertices) const {
    const std::size_t count = vertices.end - vertices.first;
    auto buffer = std::make_unique<Engine::ComputeBuffer>(static_cast<int>(count), m_sizeOfVector3,
                                                          m_destructionGpuKernel->Backend());
    // Only the range is uploaded, so kernel index 0 stands for mesh vertex vertices.first: a range
    // from 6 to 12 gives 6 vertices in 72 bytes.
    buffer->SetData(m_planeMesh->vertices().data() + vertices.first, count * sizeof(glm::vec3));
    return buffer;
}

void PlaneOfCarTravellingDestructor::TryUpdatePlaneMeshCollider() {
    if (m_planeMeshCollider) {
        m_planeMeshCollider->SetSharedMesh(m_planeMesh);
    }
}

void PlaneOfCarTravellingDestructor::WarmUpKernel() {
    if (!m_destructionGpuKernel) {
        return;
    }
    // A tiny ring far from the one scratch vertex: compiles and runs the kernel, cuts nothing,
    // and never touches the plane's own buffers.
    const std::vector<glm::vec2> ring{{1e6f, 1e6f}, {1e6f + 1, 1e6f}, {1e6f, 1e6f + 1}};
    const std::vector<glm::vec3> vertex{{0.0f, 0.0f, 0.0f}};
    // Both buffers end with this method, so a real cut must bind its own before dispatching, as
    // PutValuesToShader does.
    Engine::ComputeBuffer zone(3, m_sizeOfVector2, m_destructionGpuKernel->Backend());
    zone.SetData(ring.data(), ring.size() * sizeof(glm::vec2));
    Engine::ComputeBuffer result(1, m_sizeOfVector3, m_destructionGpuKernel->Backend());
    result.SetData(vertex.data(), sizeof(glm::vec3));
    m_destructionGpuKernel->SetFloat(kKernel, PlaneDestructionKernel::kHolesDepth, 0.0f);
    m_destructionGpuKernel->SetBuffer(kKernel, PlaneDestructionKernel::kZoneOfDestructionVertices,
                                      zone);
    m_destructionGpuKernel->SetBuffer(kKernel, PlaneDestructionKernel::kResult, result);
    m_destructionGpuKernel->Dispatch(kKernel, 1, 1, 1);
    glm::vec3 readBack;
    // The value is dropped; the read only takes the warm-up through the same readback a cut uses.
    result.GetData(&readBack, sizeof(readBack));
}

} // namespace Brimvale::Core::GamePlay
