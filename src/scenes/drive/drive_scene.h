#pragma once
// "Drive": a sandbox to feel the car in, not one of the game's five scenes. The play plane, the
// player's car (red, wheel views smoothed) with its interactor and touch observer, a second car
// (yellow, two levels of detail, its drawn level's wheels following) driving beside it, a few
// loose boxes ahead to push, a camera following from behind and above, and the start routine
// "Accelerate" running at once on both cars.
//
// The space key cuts a test hole into the plane ahead of the player's car, so the pit can be
// seen; SetTestHoleInterval makes the scene cut one every few seconds by itself (the app's
// --cut-every flag, for headless runs and screenshots).
//
// With --stats it publishes "car_speed" (m/s), "car_x", "car_z", "holes_cut" and "nan_seen" (0,
// or 1 once any body of the scene was seen with a non-finite pose or velocity).
//
// The scene needs the game's PhysicsWorld to exist; without one it logs an error and the cars
// stand still.

namespace Scenes {

inline constexpr const char* kDriveSceneName = "Drive";

// The scene's builder, for registration with the runtime.
void BuildDrive();

// Seconds between test holes cut by the scene itself, from the next load of the scene on; the
// first comes after one interval. 0 or less (the default) cuts only on the space key.
void SetTestHoleInterval(double seconds);

} // namespace Scenes
