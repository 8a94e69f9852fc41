#pragma once
// Drawing the game's pictures in code: shapes given by their signed distance (pixels, negative
// inside) are filled with anti-aliased edges and laid over a texture. Picture coordinates:
// x right, y down from the top-left corner, pixel centres at +0.5.

#include "platform/core/color.h"
#include "platform/render/scene/texture.h"

#include <functional>
#include <glm/vec2.hpp>
#include <vector>

namespace Engine::Paint {

// Pixels being drawn: RGBA8, straight alpha, row 0 at the top (as Texture holds them).
struct Bitmap {
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = Color::Clear());

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool IsValid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
    }
    std::uint8_t* At(int x, int y) {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* At(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    Color GetPixel(int x, int y) const; // outside is clear
    void SetPixel(int x, int y, const Color& color);
    // A texture of these pixels (null, with an error logged, for an empty bitmap).
    TexturePtr ToTexture(std::string name) const;
};

using Shape = std::function<float(glm::vec2)>;
using Fill = std::function<Color(glm::vec2)>;

Shape RoundedBox(glm::vec2 center, glm::vec2 halfSize, float radius);
Shape Circle(glm::vec2 center, float radius);
// A thick line with round ends.
Shape Capsule(glm::vec2 from, glm::vec2 to, float radius);
// Any simple polygon, corners in order.
Shape Polygon(std::vector<glm::vec2> corners);
Shape Ring(glm::vec2 center, float radius, float halfThickness);
// Inside where the point lies on the side `normal` points away from.
Shape HalfPlane(glm::vec2 point, glm::vec2 normal);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape from, Shape cut);
Shape Translate(Shape shape, glm::vec2 offset);

Fill Solid(Color color);
// From `top` at y = fromY to `bottom` at y = toY, clamped outside.
Fill VerticalGradient(float fromY, float toY, Color top, Color bottom);

// Lays the shape over the picture; `softness` is the width in pixels of the edge's fade (1 for
// a crisp edge, more for shadows and glows).
void Draw(Bitmap& target, const Shape& shape, const Fill& fill, float softness = 1.0f);

Color Mix(const Color& a, const Color& b, float t);
Color WithAlpha(Color color, float alpha);
Color Lighter(const Color& color, float amount); // towards white
Color Darker(const Color& color, float amount);  // towards black

} // namespace Engine::Paint
