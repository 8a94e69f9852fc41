#pragma once
// How a cut pit looks: its rim on the hole's outline. The cut lowers grid vertices, so the
// physics surface falls from the last intact vertex to the first lowered one, a slope that
// zigzags along the grid up to a cell's diagonal outside the loop the player drew. The drawn
// plane is a copy of the cut mesh whose intact vertices next to a lowered one are moved onto the
// nearest hole outline: the ground reaches the outline and the wall drops from there. Only the
// look changes; the collider and the next cut read the destructor's own mesh.
//
// Sits on the play plane after its PlaneOfCarTravellingDestructor, which shares the mesh with the
// plane's MeshFilter when it wakes; this piece gives the filter its own copy.

#include "platform/core/behaviour.h"
#include "platform/core/mesh.h"

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

namespace Brimvale::Core::GamePlay {
class BlackHole;
class DestructingTrail;
} // namespace Brimvale::Core::GamePlay

namespace Scenes {

class PitRimLook final : public Engine::Cloneable<PitRimLook, Engine::Behaviour> {
public:
    // Outlines of the holes cut so far, as the trail hands them over (world x, z).
    void AddOutline(const std::vector<glm::vec2>& outline);
    // Every trail of the scene: its holes' outlines come here as they are made.
    void Follow(Brimvale::Core::GamePlay::DestructingTrail& trail);

    const Engine::MeshPtr& drawnMesh() const { return m_drawn; }

    void Awake() override;
    void Start() override;
    // After the frame's physics steps: a cut made in one of them is drawn this frame.
    void Update() override;

private:
    void OnBlackHoleMake(Brimvale::Core::GamePlay::BlackHole& hole,
                         const std::vector<glm::vec2>& outline);
    // Draws again what the cut since the last redraw can have changed: the vertices it moved,
    // those sharing a triangle with them, and the rim vertices a new outline passes near. The
    // rest stays as drawn, so the drawn mesh is what RedrawAll makes.
    void Redraw(Engine::VertexRange moved);
    // Every vertex from the cut mesh: where the cut changed more than positions, or before the
    // look follows the cuts.
    void RedrawAll();
    // The per-vertex record Redraw works from, for the uncut plane; made on a quiet frame after
    // the load rather than in the first cut's frame.
    void StartFollowing();
    void MeasureTriangleBlocks();
    // Raises the reach of the corners of triangle `t` (its first index) within [first, end).
    void ReachOver(std::size_t t, std::size_t first, std::size_t end);
    // Where the rim vertex at `p`, `reach2` from its farthest cut neighbour, is drawn: on the
    // nearest outline within that reach, else where it is.
    glm::vec2 OnNearestOutline(glm::vec2 p, float reach2) const;

    Engine::MeshPtr m_cut;   // the destructor's mesh: physics and the next cut
    Engine::MeshPtr m_drawn; // the filter's: what is drawn
    std::uint64_t m_seenVersion = 0;
    struct Outline {
        std::vector<glm::vec2> points;
        glm::vec2 low, high; // its box, to pass over far holes quickly
    };
    std::vector<Outline> m_outlines;
    std::size_t m_outlinesDrawn = 0; // the outlines the drawn rim vertices were placed against
    // For each vertex: the square of the farthest cut neighbour's distance in the plane when it
    // is an intact vertex on a triangle with a cut one (a rim vertex), else -1. Empty: not yet
    // worked out.
    std::vector<float> m_reach;
    std::vector<std::uint32_t> m_rim; // the rim vertices, ascending
    // The lowest and highest vertex of each run of kTriangleBlock triangles, to find the
    // triangles round a few vertices without walking them all.
    static constexpr std::size_t kTriangleBlock = 64;
    struct TriangleBlock {
        std::int32_t low, high;
    };
    std::vector<TriangleBlock> m_triangleBlocks;
    bool m_following = false; // m_reach, m_rim and the blocks hold for the drawn mesh
    static constexpr int kQuietFramesBeforeFollowing = 10;
    int m_quietFrames = 0;
};

} // namespace Scenes
