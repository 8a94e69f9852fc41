#pragma once
// The 2D batch drawn on the CPU: the same contract the renderer's GL path keeps (quads in order,
// straight-alpha blending, texture colour times quad colour, clip rectangles), for tests that
// look at pixels and for pictures made without a GL context.

#include "platform/render/draw2d.h"
#include "platform/ui/painter.h"

namespace Engine::Ui {

// Draws the batch over `target`, whose size is the screen's (row 0 is the top row).
void Rasterize(const Draw2D& batch, Paint::Bitmap& target);

} // namespace Engine::Ui
