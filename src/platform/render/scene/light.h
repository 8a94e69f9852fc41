#pragma once
// The sun: one directional light shining along its object's forward, plus the soft ambient that
// lights what the sun does not reach. Only the first active, enabled light counts.

#include "platform/core/color.h"
#include "platform/core/component.h"

#include <vector>

namespace Engine {

class Light : public Cloneable<Light> {
public:
    Light();
    Light(const Light& other);
    ~Light() override;

    // Warm white, strong enough that a face turned to a high sun shows about its own colour once
    // the ambient is added.
    Color color{1.0f, 0.97f, 0.9f, 1.0f};
    float intensity = 0.65f;
    // Ambient from above (a cool sky) and from below (light bounced off warm ground); surfaces
    // get a blend by how far their normal points up.
    Color ambientSkyColor{0.46f, 0.5f, 0.58f, 1.0f};
    Color ambientGroundColor{0.36f, 0.33f, 0.3f, 1.0f};
    // Objects cast shadows from this light onto each other and the ground.
    bool shadows = true;
    // How strongly a shadow hides the sun: 1 leaves only ambient.
    float shadowStrength = 0.75f;
    // Metres from the camera within which shadows are drawn; the shadow map covers a sphere of
    // that reach, so a shorter one gives sharper shadows.
    float shadowDistance = 90.0f;

    // The first active, enabled light, or null.
    static Light* main();
};

} // namespace Engine
