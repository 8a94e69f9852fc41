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
    void Redraw();

    Engine::MeshPtr m_cut;   // the destructor's mesh: physics and the next cut
    Engine::MeshPtr m_drawn; // the filter's: what is drawn
    std::uint64_t m_seenVersion = 0;
    struct Outline {
        std::vector<glm::vec2> points;
        glm::vec2 low, high; // its box, to pass over far holes quickly
    };
    std::vector<Outline> m_outlines;
};

} // namespace Scenes
