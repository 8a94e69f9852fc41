/*
 * Paints pictures on the CPU from shapes and fills. A shape is a function that gives a point's
 * signed distance to an outline, negative inside, so shapes combine with plain minimum and
 * maximum. Draw evaluates the shape at each pixel centre, turns the distance into coverage and
 * blends the fill over what the bitmap already holds, so later calls land on top. The finished
 * bitmap can then be made into a texture.
 */
#include "platform/ui/painter.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace Engine::Paint {

namespace {
std::uint8_t ToByte(float value) {
    // Rounds to the nearest step, so 0.5 becomes 128; values outside 0..1 are clamped first.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
} // namespace

Bitmap::Bitmap(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    // Widened before multiplying, so a large picture does not overflow int.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const std::uint8_t pixel[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < rgba.size(); i += 4) {
        std::copy(pixel, pixel + 4, rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

Color Bitmap::GetPixel(int x, int y) const {
    // Reading outside the bitmap gives clear and writing there does nothing, so callers need no
    // bounds checks of their own.
    if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) {
        return Color::Clear();
    }
    const std::uint8_t* p = At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) {
        return;
    }
    std::uint8_t* p = At(x, y);
    p[0] = ToByte(color.r);
    p[1] = ToByte(color.g);
    p[2] = ToByte(color.b);
    p[3] = ToByte(color.a);
}

TexturePtr Bitmap::ToTexture(std::string name) const {
    return Texture::Create(width, height, rgba, std::move(name));
}

Shape RoundedBox(glm::vec2 center, glm::vec2 halfSize, float radius) {
    // A radius larger than the shorter half side is cut down to it, which gives fully round ends.
    radius = std::min({radius, halfSize.x, halfSize.y});
    return [=](glm::vec2 p) {
        // Measures from a box shrunk by the radius, which is taken off again at the end. With half
        // size 10 and radius 2, a point 13 to the right of the centre has q.x = 5, and 5 - 2
        // leaves it 3 outside; the centre itself gives -8 - 2 = -10.
        const glm::vec2 q = glm::abs(p - center) - halfSize + glm::vec2(radius);
        return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) -
               radius;
    };
}

Shape Circle(glm::vec2 center, float radius) {
    return [=](glm::vec2 p) { return glm::length(p - center) - radius; };
}

Shape Capsule(glm::vec2 from, glm::vec2 to, float radius) {
    return [=](glm::vec2 p) {
        const glm::vec2 along = to - from;
        const float lengthSquared = glm::dot(along, along);
        // The nearest place on the segment as a fraction from 0 to 1. When both ends coincide it
        // stays 0 and the capsule is a circle.
        const float h = lengthSquared > 0.0f
                            ? std::clamp(glm::dot(p - from, along) / lengthSquared, 0.0f, 1.0f)
                            : 0.0f;
        return glm::length(p - from - along * h) - radius;
    };
}

Shape Polygon(std::vector<glm::vec2> corners) {
    return [corners = std::move(corners)](glm::vec2 p) {
        if (corners.size() < 3) {
            // Too few corners enclose nothing, so every point counts as far outside.
            return 1e9f;
        }
        // Distances stay squared through the loop, so one square root at the end is enough.
        float distance = glm::dot(p - corners[0], p - corners[0]);
        float sign = 1.0f;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i, ++i) {
            const glm::vec2 edge = corners[j] - corners[i];
            const glm::vec2 w = p - corners[i];
            const glm::vec2 b =
                w - edge * std::clamp(glm::dot(w, edge) / glm::dot(edge, edge), 0.0f, 1.0f);
            distance = std::min(distance, glm::dot(b, b));
            const bool c1 = p.y >= corners[i].y;
            const bool c2 = p.y < corners[j].y;
            const bool c3 = edge.x * w.y > edge.y * w.x;
            // The sign flips at each edge the point's horizontal line crosses on one side, so an
            // odd number of crossings means inside. The pair `>=` and `<` keeps a corner shared by
            // two edges from being counted twice.
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                sign = -sign;
            }
        }
        return sign * std::sqrt(distance);
    };
}

Shape Ring(glm::vec2 center, float radius, float halfThickness) {
    // Radius 10 with half thickness 2 covers distances 8 to 12 from the centre.
    return [=](glm::vec2 p) { return std::fabs(glm::length(p - center) - radius) - halfThickness; };
}

Shape HalfPlane(glm::vec2 point, glm::vec2 normal) {
    // The normal points out of the covered side and must not be zero; its length does not matter.
    const glm::vec2 n = glm::normalize(normal);
    return [=](glm::vec2 p) { return glm::dot(p - point, n); };
}

Shape Union(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](glm::vec2 p) { return std::min(a(p), b(p)); };
}

Shape Intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](glm::vec2 p) { return std::max(a(p), b(p)); };
}

Shape Subtract(Shape from, Shape cut) {
    return [from = std::move(from), cut = std::move(cut)](glm::vec2 p) {
        // Negating `cut` turns it inside out, so what remains is inside `from` and outside `cut`.
        return std::max(from(p), -cut(p));
    };
}

Shape Translate(Shape shape, glm::vec2 offset) {
    // The shape moves by the offset because the point is moved back by it before the shape is
    // asked.
    return [shape = std::move(shape), offset](glm::vec2 p) { return shape(p - offset); };
}

Fill Solid(Color color) {
    return [color](glm::vec2) { return color; };
}

Fill VerticalGradient(float fromY, float toY, Color top, Color bottom) {
    return [=](glm::vec2 p) {
        // If both heights are equal, the whole fill takes the top colour instead of dividing by
        // zero.
        const float t = toY != fromY ? std::clamp((p.y - fromY) / (toY - fromY), 0.0f, 1.0f) : 0.0f;
        return Mix(top, bottom, t);
    };
}

void Draw(Bitmap& target, const Shape& shape, const Fill& fill, float softness) {
    if (!target.IsValid()) {
        return;
    }
    // A softness of zero would divide by zero below; this minimum still gives a hard edge.
    softness = std::max(softness, 1e-3f);
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // The edge fades over a band `softness` wide, centred on the outline: with softness 4,
            // distance -2 gives full coverage, 0 gives half and 2 gives none.
            const float coverage = std::clamp(0.5f - shape(p) / softness, 0.0f, 1.0f);
            if (coverage <= 0.0f) {
                continue;
            }
            const Color source = fill(p);
            const float alpha = std::clamp(source.a * coverage, 0.0f, 1.0f);
            const Color below = target.GetPixel(x, y);
            // Colours are stored without alpha multiplied in, so the weighted sum is divided by
            // the resulting alpha. Alpha 0.5 over 0.5 leaves a rest of 0.25 and a total of 0.75,
            // so the new colour counts for two thirds.
            const float rest = below.a * (1.0f - alpha);
            const float out = alpha + rest;
            if (out <= 0.0f) {
                continue;
            }
            target.SetPixel(x, y,
                            {(source.r * alpha + below.r * rest) / out,
                             (source.g * alpha + below.g * rest) / out,
                             (source.b * alpha + below.b * rest) / out, out});
        }
    }
}

Color Mix(const Color& a, const Color& b, float t) {
    // `t` is not clamped here, so values outside 0..1 go past the two colours.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color color, float alpha) {
    color.a = alpha;
    return color;
}

Color Lighter(const Color& color, float amount) {
    // White takes on the colour's own alpha first, so mixing leaves the transparency unchanged.
    return Mix(color, WithAlpha(Color::White(), color.a), amount);
}

Color Darker(const Color& color, float amount) {
    return Mix(color, WithAlpha(Color::Black(), color.a), amount);
}

} // namespace Engine::Paint
