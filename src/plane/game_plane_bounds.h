#pragma once
// The game area as the level's watchers see it: the play plane's collider bounds, stretched in
// height so that cars high above or deep in a pit still count as over the plane.

#include "platform/core/bounds.h"

namespace Brimvale::Core::GamePlay {

// World bounds of the registered play plane's mesh collider, with `verticalStretch` added to
// their height around the same centre. Without a collider the box starts empty at the origin;
// without a plane GetInstance logs and the box is empty.
Engine::Bounds GamePlaneBounds(float verticalStretch);

} // namespace Brimvale::Core::GamePlay
