#pragma once
// The compute program that cuts holes into the play plane (the plane destructor's kernel 0):
// float "HolesDepth", read-only buffer "ZoneOfDestructionVertices" (N x 8 bytes: x, z of the
// polygon in ring order), read-write buffer "Result" (V x 12 bytes: the mesh's x, y, z). One
// thread per vertex, groups of 64 along x; a vertex strictly inside the polygon has HolesDepth
// subtracted from its y, every other vertex stays as it was.
//
// The GLSL form (plane_destruction.comp) runs where a GL context is current, the C++ twin below
// everywhere else; both give the same bits.

#include "platform/compute/compute_program.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string>

namespace Brimvale::Core::GamePlay {

class PlaneDestructionKernel {
public:
    static constexpr const char* kProgramName = "PlaneDestruction";
    static constexpr const char* kKernelName = "CutHoles";
    static constexpr const char* kHolesDepth = "HolesDepth";
    static constexpr const char* kZoneOfDestructionVertices = "ZoneOfDestructionVertices";
    static constexpr const char* kResult = "Result";
    static constexpr std::uint32_t kGroupSizeX = 64;

    // Both forms of the kernel under kProgramName.
    static Engine::ComputeKernelDefinition Definition();
    // Registers the definition (once; later calls do nothing), so
    // Engine::ComputeProgram::Create(kProgramName) finds it.
    static void Register();
    // Registers, then makes the program on the chosen backend (see ComputeProgram::Create).
    static std::unique_ptr<Engine::ComputeProgram>
    CreateProgram(Engine::ComputeBackend backend = Engine::ComputeBackend::Auto);

    static const char* GlslSource();

    // The twin's inside test: even-odd rule, a point on the outline is outside, fewer than 3
    // vertices enclose nothing. Same float operations as the GLSL.
    static bool IsInsidePolygon(glm::vec2 point, std::span<const glm::vec2> polygon);
    // The twin's whole dispatch over a mesh: lowers every vertex whose (x, z) is inside.
    static void CutHoles(std::span<glm::vec3> vertices, std::span<const glm::vec2> polygon,
                         float holesDepth);
};

} // namespace Brimvale::Core::GamePlay
