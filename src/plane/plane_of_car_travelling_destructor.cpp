#include "plane/plane_of_car_travelling_destructor.h"

#include "gpu/plane_destruction_kernel.h"
#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_program.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/scene/mesh_renderer.h"

#include <cmath>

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
    if (m_planeMeshCollider && m_planeMesh) {
        m_planeMeshCollider->SetSharedMesh(m_planeMesh);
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
    std::vector<glm::vec3> lowered = DispatchShader(verticesOfZoneOfDestruction);
    // Only the positions change: triangles and every other vertex datum stay (the plane is drawn
    // flat-shaded, so its normals need no update); the bounds follow the lowered vertices.
    if (lowered.size() == m_planeMesh->vertices().size()) {
        m_planeMesh->SetVertices(std::move(lowered));
        m_planeMesh->RecalculateBounds();
    }
    TryUpdatePlaneMeshCollider();
}

std::vector<glm::vec3> PlaneOfCarTravellingDestructor::DispatchShader(
    const std::vector<glm::vec2>& verticesOfZoneOfDestruction) {
    const std::vector<glm::vec3>& current = m_planeMesh->vertices();
    // A ring of fewer than three points encloses nothing (and an empty buffer cannot be made).
    if (verticesOfZoneOfDestruction.size() < 3 || current.empty()) {
        return current;
    }
    std::unique_ptr<Engine::ComputeBuffer> planeVerticesBuffer;
    std::unique_ptr<Engine::ComputeBuffer> zoneBuffer;
    PutValuesToShader(verticesOfZoneOfDestruction, planeVerticesBuffer, zoneBuffer);

    const Engine::ThreadGroupSize groupSize =
        m_destructionGpuKernel->GetKernelThreadGroupSizes(kKernel);
    const auto vertexCount = static_cast<float>(current.size());
    const int groupsX = static_cast<int>(std::ceil(vertexCount / static_cast<float>(groupSize.x)));
    m_destructionGpuKernel->Dispatch(kKernel, groupsX, static_cast<int>(groupSize.y),
                                     static_cast<int>(groupSize.z));
    zoneBuffer.reset();

    std::vector<glm::vec3> result(current.size());
    if (!planeVerticesBuffer->GetData(result.data(), result.size() * sizeof(glm::vec3))) {
        Engine::Log::Error("The play plane's cut could not be read back; the plane stays whole");
        return current;
    }
    return result;
}

void PlaneOfCarTravellingDestructor::PutValuesToShader(
    const std::vector<glm::vec2>& verticesOfDestructionZone,
    std::unique_ptr<Engine::ComputeBuffer>& planeVerticesBuffer,
    std::unique_ptr<Engine::ComputeBuffer>& zoneOfDestructionVerticesGpuBuffer) {
    m_destructionGpuKernel->SetFloat(kKernel, PlaneDestructionKernel::kHolesDepth, m_holesDepth);
    zoneOfDestructionVerticesGpuBuffer =
        CreateZoneOfDestructionVerticesGpuBuffer(verticesOfDestructionZone);
    m_destructionGpuKernel->SetBuffer(kKernel, PlaneDestructionKernel::kZoneOfDestructionVertices,
                                      *zoneOfDestructionVerticesGpuBuffer);
    planeVerticesBuffer = CreatePlaneVerticesBuffer();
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

std::unique_ptr<Engine::ComputeBuffer>
PlaneOfCarTravellingDestructor::CreatePlaneVerticesBuffer() const {
    const std::vector<glm::vec3>& vertices = m_planeMesh->vertices();
    auto buffer = std::make_unique<Engine::ComputeBuffer>(
        static_cast<int>(vertices.size()), m_sizeOfVector3, m_destructionGpuKernel->Backend());
    buffer->SetData(vertices.data(), vertices.size() * sizeof(glm::vec3));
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
    result.GetData(&readBack, sizeof(readBack));
}

} // namespace Brimvale::Core::GamePlay
