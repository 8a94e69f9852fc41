#pragma once
// "Drive": a sandbox to feel the car in, not one of the game's five scenes. A large flat ground,
// the player's car with its interactor and touch observer, a few loose boxes ahead of it to push,
// a camera behind it, and the start routine "Accelerate" running at once.
//
// With --stats it publishes "car_speed" (m/s), "car_x", "car_z" and "nan_seen" (0, or 1 once
// any body of the scene was seen with a non-finite pose or velocity).
//
// The scene needs the game's PhysicsWorld to exist; without one it logs an error and the car
// stands still.

namespace Scenes {

inline constexpr const char* kDriveSceneName = "Drive";

// The scene's builder, for registration with the runtime.
void BuildDrive();

} // namespace Scenes
