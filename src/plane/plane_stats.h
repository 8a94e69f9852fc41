#pragma once
// The "bodies_below_plane" figure of --stats: rigid bodies that a hole has swallowed.

namespace Brimvale::Core::GamePlay {

// A body counts once its object is more than this far below the plane's intact surface.
inline constexpr float kSwallowedDepth = 20.0f;

// Active rigid bodies of the loaded scenes whose object lies lower than
// intactSurfaceHeight - kSwallowedDepth. One walk over the scenes' objects.
int CountBodiesBelowPlane(float intactSurfaceHeight);
// Sets "bodies_below_plane" to that count.
void PublishBodiesBelowPlane(float intactSurfaceHeight);

} // namespace Brimvale::Core::GamePlay
