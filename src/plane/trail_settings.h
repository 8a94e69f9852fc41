#pragma once
// The trail's tuned values and the builder that puts a trail under a car, for the scenes that
// have one (the level, the Drive sandbox). Every value carries its unit and its reason.
//
// What the values assume of the scene around them:
// - the play plane lies at the world origin with its intact surface at height 0, on the layer
//   "Plane", with a mesh collider, cut with `holesDepth`;
// - the cars are the game's cars (about 1.7 m wide, cruising at about 20 m/s, linear drag 0.3,
//   full lock turning a circle under 25 m across);
// - something removes what a hole swallowed: a body that stays on a hole floor 30 m down is
//   never 500 m below the plane, where the level observer stops counting a police car, so the
//   zone of death's trigger volume should lie under the plane, its top about 25 m down (past the
//   20 m a swallowed body visibly falls first) and its bottom well below the hole floor (30 m,
//   60 m where two cuts overlap).

#include "plane/black_hole_physics_information.h"
#include "platform/core/color.h"

#include <glm/vec3.hpp>

namespace Engine {
class GameObject;
class Transform;
} // namespace Engine

namespace Brimvale::Core::GamePlay {

struct TrailSettings {
    // --- DestructingTrail ---
    // m: a point per metre driven. Below the car's width, so the ribbon bends smoothly and the
    // hole follows the drawn curve; a 15 m loop gets about 47 points, a 30 m one about 94, and
    // at cruise speed (0.4 m a step) a point is laid every third step.
    float approximationAmount = 1.0f;
    // s a point lives. A 30 m loop is about 94 m round; at the 16 to 20 m/s a car keeps in a
    // full-lock turn that takes 4.7 to 5.9 s, and the start of the loop must still be there when
    // the car comes back to cross it. 7 s leaves a second to spare without trails so long that
    // every swerve around a police car closes a loop by accident. (It exceeds the 1 s set-up
    // delay, so the first point, timed 0, does not expire at once.)
    double lifeTime = 7.0;

    // --- BlackHolePhysicsInformation ---
    Configurations::BlackHolePhysicsInformation::Authored blackHole{
        // m: the search sphere, centred on the attractor 36 m down, reaches a body up to 2 m
        // above the surface over any point of the hole: sqrt(r^2 + 38^2) <= r + 38 for every
        // hole radius r. Bodies on the intact plane inside it are passed over by the ray test.
        // No bigger: a sphere query costs more with every plane triangle in its box.
        .radiusOfSuckingBias = 38.0f,
        // m^3/s^2: 13000 / 36^2 = 10 m/s^2, about one g, at the surface over the middle: from
        // its first step over a hole a body falls twice as fast as gravity alone would take it,
        // and is drawn in off the rim (it passes 20 m down about 1.4 s after the cut). Over the
        // floor it grows to 13000 / 6^2 = 360 m/s^2.
        .mass = 13000.0f,
        // m: the attractor lies 6 m under the hole floor (holesDepth below). Everything a body
        // can reach in the pit is above it, so the pull always has a downward part and nowhere
        // holds a body up: an attractor inside the pit traps what falls past it, bouncing round
        // it for good. The floor also keeps bodies out of the attractor's core. What reaches the
        // floor is a speck moving at 50 to 70 m/s, which the physics lets through; under the
        // floor nothing pulls (no plane below) and it falls on out of the level.
        .heightBias = -36.0f,
        // m: 0, a body is swallowed at any height above the floor, as the game always had it.
        .nonSuckingRadius = 0.0f,
        // per step: half size after 17 steps (0.35 s), 13 % after 1 s, a speck after 2 s: a
        // police car visibly shrinks as it drops and is gone by the time it is 20 m down.
        .suckingCoefficient = 0.96f,
    };

    // --- PlaneOfCarTravellingDestructor ---
    // m a cut lowers the plane: deeper than the 20 m a swallowed body visibly falls, and no
    // deeper, because the black hole's attractor lies under the floor and its search sphere has
    // to reach from there up to the surface. Well within the black hole's 200 m downward ray.
    // From the chase camera (55 degrees down) a 15 m hole shows about 20 m of wall, so the
    // floor is hardly seen and the pit reads as bottomless. The black hole's values above are
    // made for this depth: changing it, keep heightBias at -(holesDepth + 6) and
    // radiusOfSuckingBias at holesDepth + 8.
    float holesDepth = 30.0f;
    // m between the plane mesh's vertices. Only vertices move, so a hole's rim slopes over one
    // cell: 2 m keeps a 15 m loop's pit round (about 45 vertices lowered) and the slope off the
    // ground a car stands on next to it.
    float planeVertexSpacing = 2.0f;

    // --- The ribbon (the trail's polyline renderer; hole outlines copy it) ---
    // m: about a car's width, so it reads as the car's wake. Drawn as a glow, whose faded sides
    // leave a bright core about a metre wide.
    float ribbonWidth = 2.0f;
    // Newest end: a saturated, glowing cyan that stands out on sand and asphalt.
    Engine::Color newColor{0.1f, 0.95f, 1.0f, 1.0f};
    // Oldest end: the same cyan faded, so the trail shortens visibly as points expire. Not 0,
    // because outlines copy the ribbon and must stay visible along their whole length.
    Engine::Color oldColor{0.1f, 0.95f, 1.0f, 0.35f};
    // In the car's frame: under its middle, 9 cm above the ground the car stands on (its origin
    // rides about 0.59 m up), so the ribbon and the outlines lie on the ground.
    glm::vec3 offsetUnderCar{0.0f, -0.5f, 0.0f};
    // In a turn the trail moves toward the turn's inside, m per rad/s of turning: the car that
    // closes a loop then rides outside the pit it cuts. Under the car's middle the trail ran
    // along the rim, the car's inner wheels over the cut, and a car still turning for a moment
    // after the pit opened slid in: a third of the novice driver's first attempts ended in its
    // own pit. 2 m at most (from 0.7 rad/s, a 35 m circle at 12 m/s): the whole car, 1.7 m wide,
    // is outside; more would shrink the pit the loop promises.
    float insideMetresPerTurnRate = 3.0f;
    float insideMaxMetres = 2.0f;
};

// Builds the trail object "DestructingTrail" as a child of `car`, `settings.offsetUnderCar` in
// the car's frame, turned (90, 0, 0) so its ribbon lies flat on the ground (outlines are turned
// the same way): a LineRenderer, then the DestructingTrail with its values (validated), then the
// DestructingTrailVisualizer, in this order, because the visualizer captures the other two when
// it is created.
Engine::GameObject& BuildDestructingTrail(Engine::Transform& car, const TrailSettings& settings);

} // namespace Brimvale::Core::GamePlay
