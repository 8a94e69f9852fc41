#pragma once
// Levels of detail of one model: most detailed first, each a list of renderers. For each camera
// the renderer measures the group's height on screen as a share of the screen height and draws
// the first level whose threshold that share reaches; below the last threshold nothing is drawn.
// A disabled group draws all its renderers as if they were in no group.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/scene/drawable.h"

#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

struct LOD {
    // Share of the screen height (0..1) from which this level is drawn.
    float screenRelativeTransitionHeight = 0.0f;
    // The first one stands for the level when the game asks which level is visible.
    std::vector<Ref<Drawable>> renderers;
};

class LODGroup : public Cloneable<LODGroup> {
public:
    LODGroup();
    LODGroup(const LODGroup& other);
    ~LODGroup() override;

    // Every group that exists, in creation order (inactive and destroyed ones included).
    static const std::vector<LODGroup*>& All();

    // Kept in the given order; call it on a group that is already on its object. Thresholds that do
    // not fall from level to level are an error in the log; the levels are kept, and the first
    // level reached still wins.
    void SetLODs(std::vector<LOD> lods);
    const std::vector<LOD>& GetLODs() const { return m_lods; }
    int lodCount() const { return static_cast<int>(m_lods.size()); }

    // The group's centre in its object's local space and its size in metres (before the object's
    // scale). A size of 0 takes both from its renderers' world bounds every frame.
    glm::vec3 localReferencePoint{0.0f};
    float size = 0.0f;

    // The level the last camera that looked at the group chose, -1 when it drew none.
    int currentLOD() const { return m_current; }

    // A clone of a live object first points at the original's renderers; here it takes the
    // renderers at the same places in its own hierarchy instead.
    void Awake() override;

private:
    friend class LodChooser;
    // Where each renderer sat below the group's object when the levels were set: child indices
    // from the group's object down, then the index among that object's drawables. Empty when it
    // sat elsewhere.
    struct Place {
        std::vector<int> children;
        int drawable = -1;
    };
    Place PlaceOf(const Drawable& renderer) const;
    Drawable* Resolve(const Place& place) const;

    std::vector<LOD> m_lods;
    std::vector<std::vector<Place>> m_places; // per level, per renderer
    int m_current = -1;
};

} // namespace Engine
