#pragma once
// The play plane: owns its mesh and mesh collider and cuts holes into them. A polygon in the
// plane's horizontal coordinates goes to a compute kernel that lowers every vertex inside it;
// the lowered vertices go back into the mesh and the collision surface is rebuilt.
//
// The plane sits at the world origin, unrotated, unscaled: mesh space is world space. Its
// intact surface lies above height -0.5 (the black hole reads a ray hit below that as a hole).

#include "platform/core/behaviour.h"
#include "platform/core/mesh.h"
#include "platform/core/ref.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace Engine {
class ComputeBuffer;
class ComputeProgram;
class MeshCollider;
} // namespace Engine

namespace Brimvale::Core::GamePlay {

class PlaneOfCarTravellingDestructor : public Engine::Behaviour {
public:
    // The program whose kernel 0 cuts holes; shared so clones of the plane use the same one.
    std::shared_ptr<Engine::ComputeProgram> m_destructionGpuKernel;
    float m_holesDepth = 0.0f; // metres a vertex inside a hole drops, >= 0

    // The scene's plane; logs "There aren't plane Of car travelling!" and returns absent when
    // there is none.
    static Engine::Ref<PlaneOfCarTravellingDestructor> GetInstance();

    // Lowers every vertex inside the ring (closed from the last vertex to the first) and
    // rebuilds the collider. The hole is finished when this returns.
    void DestructPlane(const std::vector<glm::vec2>& verticesOfZoneOfDestruction);

    const Engine::MeshPtr& planeMesh() const { return m_planeMesh; }
    Engine::MeshCollider* planeMeshCollider() const { return m_planeMeshCollider.Get(); }

    void Awake() override;
    void OnValidate() override;

private:
    std::unique_ptr<Engine::ComputeBuffer> CreateZoneOfDestructionVerticesGpuBuffer(
        const std::vector<glm::vec2>& verticesOfZoneOfDestruction) const;
    std::unique_ptr<Engine::ComputeBuffer>
    CreatePlaneVerticesBuffer(const Engine::VertexRange& vertices) const;
    void
    PutValuesToShader(const std::vector<glm::vec2>& verticesOfDestructionZone,
                      const Engine::VertexRange& vertices,
                      std::unique_ptr<Engine::ComputeBuffer>& planeVerticesBuffer,
                      std::unique_ptr<Engine::ComputeBuffer>& zoneOfDestructionVerticesGpuBuffer);
    // The vertices `vertices` of the mesh after the cut.
    std::vector<glm::vec3> DispatchShader(const std::vector<glm::vec2>& verticesOfZoneOfDestruction,
                                          const Engine::VertexRange& vertices);
    // The vertices the ring can hold: on a plane laid out in rows of growing z (the grid), the
    // rows within the ring's z span, so the kernel's work follows the hole, not the plane;
    // every vertex otherwise.
    Engine::VertexRange VerticesWithin(const std::vector<glm::vec2>& ring);
    // Whether the vertices lie in rows of growing z, looked at again when the mesh changed
    // other than by a cut.
    void CheckRows();
    void TryUpdatePlaneMeshCollider();
    // The first cut must be as quick as the others: compile and run the kernel once at set-up.
    void WarmUpKernel();

    static inline Engine::Ref<PlaneOfCarTravellingDestructor> s_instance;
    Engine::MeshPtr m_planeMesh;
    Engine::Ref<Engine::MeshCollider> m_planeMeshCollider;
    // The mesh version whose vertices were last seen in rows of growing z (cuts move only y).
    std::uint64_t m_rowsCheckedVersion = 0;
    bool m_inRows = false;
    static constexpr std::int32_t m_sizeOfVector3 = 12;
    static constexpr std::int32_t m_sizeOfVector2 = 8;
};

} // namespace Brimvale::Core::GamePlay
