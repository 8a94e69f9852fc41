#pragma once
// The end of the world as a scene piece: a red and white kerb along the play plane's edge, a
// cliff face going down from it, and water below that fades into the sky's haze, so a player
// sees from afar where the ground ends and that it ends in a drop. Looks only: no collider and
// not on the "Plane" layer, so the plane's bounds, the zone of death and the black holes' ray
// test are the plane's alone.

#include "platform/core/color.h"
#include "scenes/pieces/play_plane.h"

namespace Engine {
class GameObject;
}

namespace Scenes {

struct WorldEdgeSettings {
    // --- Kerb: just outside the plane's edge, so a pit cut to the edge leaves it on the cliff ---
    float kerbWidth = 0.9f;    // m: a few pixels from the chase camera even 30 m off
    float kerbHeight = 0.15f;  // m above the ground: reads as a raised edge, not a painted line
    float stripeLength = 2.0f; // m: one plane cell, so the stripes line up with the grid
    Engine::Color kerbRed{0.85f, 0.13f, 0.1f, 1.0f};
    Engine::Color kerbWhite{0.96f, 0.95f, 0.92f, 1.0f};

    // --- Cliff: the face under the kerb, down into the water ---
    float cliffDepth = 14.0f;                            // m below the ground; past the water
    Engine::Color cliffTop{0.62f, 0.5f, 0.36f, 1.0f};    // packed sand under the ground
    Engine::Color cliffBottom{0.3f, 0.22f, 0.16f, 1.0f}; // darker earth towards the water

    // --- Water: a frame round the plane, at the cliff's foot ---
    // m below the ground: from the chase camera the edge hides the first 8 to 10 m of water, so
    // the shore seen beyond the kerb is plainly lower, and a car past the edge is over nothing.
    float waterDepth = 6.0f;
    float waterReach = 400.0f; // m beyond the edge: the camera never sees its outer rim
    float hazeFrom = 60.0f;    // m beyond the edge where the water starts fading into the haze
    // A shadow at the cliff's foot, then teal water brightening outwards: the dark band is what
    // shows the drop from above, where the cliff face itself is hidden behind the kerb.
    float shadowWidth = 20.0f; // m: twice what the drop hides behind the kerb from the camera
    Engine::Color shadow{0.04f, 0.17f, 0.24f, 1.0f};
    Engine::Color shallow{0.12f, 0.46f, 0.6f, 1.0f};
    Engine::Color open{0.22f, 0.62f, 0.76f, 1.0f};
    // Faint lighter lines on the water, so it reads as a surface rather than an empty screen.
    float waveSpacing = 10.0f;  // m
    float waveLineWidth = 0.2f; // m
    Engine::Color waveColor{0.75f, 0.92f, 1.0f, 0.12f};
    // The sky haze the water fades into; the level's camera clears to it, so the water has no
    // visible end.
    Engine::Color haze{0.63f, 0.8f, 0.88f, 1.0f};

    bool operator==(const WorldEdgeSettings&) const = default;
};

// Builds "WorldEdge" with the children "Kerb", "Cliff" and "Water" round the plane that
// `plane` describes (its grid's extent, at height 0). Their meshes never change, and the last
// ones made are kept for the next build with the same extent and settings (the level's reload):
// no new meshes to make, and their GPU copies stay.
Engine::GameObject& BuildWorldEdge(const PlaneSettings& plane,
                                   const WorldEdgeSettings& settings = {});

} // namespace Scenes
