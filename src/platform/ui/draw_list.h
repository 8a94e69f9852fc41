#pragma once
// What the UI hands the renderer each frame: textured quads in screen pixels, bottom to top.
// The renderer draws them in order with straight-alpha blending, texture colour times `color`
// (a quad without texture is plain `color`). `Rasterize` is the same contract on the CPU, for
// tests and headless pictures.

#include "platform/core/color.h"
#include "platform/ui/texture.h"

#include <array>
#include <glm/vec2.hpp>
#include <vector>

namespace Engine {

class Component;

struct UiQuad {
    TexturePtr texture; // null: a plain colour
    // Screen pixels, origin lower left, y up: lower left, lower right, upper right, upper left.
    // Always a parallelogram (UI maps are affine).
    std::array<glm::vec2, 4> corners{};
    // Texture coordinates at those corners, 0..1; u to the right, v down from the first row.
    std::array<glm::vec2, 4> uv{glm::vec2{0, 1}, glm::vec2{1, 1}, glm::vec2{1, 0}, glm::vec2{0, 0}};
    Color color;
    // The camera of a camera canvas, drawn in that camera's pass; null for overlays.
    const Component* camera = nullptr;
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    int screenWidth = 0;
    int screenHeight = 0;
    void Clear() { quads.clear(); }
};

namespace Ui {
// Draws the list over `target` (its size is the screen; row 0 the top row), bilinear sampling.
void Rasterize(const UiDrawList& list, Texture& target);
} // namespace Ui

} // namespace Engine
