/*
 * Turns a line's positions into a strip of triangles facing the camera or along the object's
 * forward axis. Positions go to world space first, then each gets its share of the length, which
 * drives width, colour and u. Corner directions come from the nearest distinct neighbours, and the
 * vertex pairs are joined into quads last. Directions have fallbacks throughout, so coinciding
 * positions yield no NaN.
 */
#include "platform/render/ribbon.h"

#include "platform/core/transform.h"
#include "platform/render/scene/line_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

namespace Engine {

namespace {

constexpr float kSame = 1e-6f; // metres: closer positions count as one for directions
// Corners whose mitre would reach past this many half widths are not mitred at all: a line that
// turns back on itself (a hole's outline ends so) folds at the turn instead of throwing a spike.
constexpr float kMiterLimit = 3;

// A NaN length fails the comparison too. The fallback is returned as it is, not normalised.
glm::vec3 SafeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
    const float length = glm::length(v);
    return length > kSame && std::isfinite(length) ? v / length : fallback;
}

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Any direction at right angles to `v` (unit).
glm::vec3 AnyPerpendicular(const glm::vec3& v) {
    // Crossing nearly parallel vectors gives almost zero: for v = (0, 1, 0) the Y axis would end
    // in NaN, so X is taken.
    const glm::vec3 axis = std::fabs(v.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(v, axis));
}

} // namespace

void BuildRibbon(const LineRenderer& line, const glm::vec3& cameraPosition, Ribbon& out) {
    const std::vector<glm::vec3>& source = line.GetPositions();
    const size_t count = source.size();
    if (count < 2) {
        return;
    }
    std::vector<glm::vec3> points(source);
    if (!line.useWorldSpace) {
        const glm::mat4 toWorld = line.transform().localToWorldMatrix();
        for (glm::vec3& point : points) {
            // Widths are added after this step, in world units, so the object's scale spreads the
            // positions but does not thicken the line.
            point = glm::vec3(toWorld * glm::vec4(point, 1.0f));
        }
    }
    const bool loop = line.loop;
    const glm::vec3 facing = SafeNormalize(line.transform().forward(), glm::vec3(0, 0, 1));

    // Share of the length at each position; a loop's closing segment counts in the total.
    std::vector<float> along(count + (loop ? 1 : 0), 0.0f);
    for (size_t i = 1; i < count; ++i) {
        along[i] = along[i - 1] + glm::length(points[i] - points[i - 1]);
    }
    if (loop) {
        along[count] = along[count - 1] + glm::length(points[0] - points[count - 1]);
    }
    const float total = along.back();
    // Positions 0, 1 and 4 on a straight line give 0, 0.25 and 1; looped, the way back adds 4 and
    // the shares are 0, 0.125, 0.5 and 1. Without any length they go by index.
    for (size_t i = 0; i < along.size(); ++i) {
        along[i] = total > kSame ? along[i] / total
                                 : static_cast<float>(i) / static_cast<float>(along.size() - 1);
    }

    // The nearest position before and after `i` that is not on top of it.
    auto neighbour = [&](size_t i, int step) -> const glm::vec3* {
        for (size_t n = 1; n < count; ++n) {
            const std::ptrdiff_t raw =
                static_cast<std::ptrdiff_t>(i) + step * static_cast<std::ptrdiff_t>(n);
            std::ptrdiff_t at = raw;
            if (loop) {
                // % keeps the sign in C++, so count is added back: with 4 positions, -1 becomes 3.
                at = (raw % static_cast<std::ptrdiff_t>(count) +
                      static_cast<std::ptrdiff_t>(count)) %
                     static_cast<std::ptrdiff_t>(count);
            } else if (raw < 0 || raw >= static_cast<std::ptrdiff_t>(count)) {
                return nullptr;
            }
            const glm::vec3& candidate = points[static_cast<size_t>(at)];
            if (glm::length(candidate - points[i]) > kSame) {
                return &candidate;
            }
        }
        return nullptr;
    };

    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    glm::vec3 lastTangent{1.0f, 0.0f, 0.0f};
    // Calls must follow the line's order, because lastTangent carries the direction on to
    // positions without a usable neighbour.
    auto addPair = [&](size_t i, float t) {
        const glm::vec3& point = points[i];
        const glm::vec3* before = neighbour(i, -1);
        const glm::vec3* after = neighbour(i, +1);
        const glm::vec3 in = before ? SafeNormalize(point - *before, lastTangent) : glm::vec3(0.0f);
        const glm::vec3 outDir =
            after ? SafeNormalize(*after - point, lastTangent) : glm::vec3(0.0f);
        // The sum of the two unit directions bisects the corner. On an exact turn back they
        // cancel, and the incoming direction is used.
        glm::vec3 tangent =
            SafeNormalize(in + outDir, before ? in : (after ? outDir : lastTangent));
        lastTangent = tangent;

        const glm::vec3 normal = line.alignment == LineRenderer::Alignment::View
                                     ? SafeNormalize(cameraPosition - point, facing)
                                     : facing;
        glm::vec3 side = glm::cross(tangent, normal);
        // Where the line points straight at the camera the cross product vanishes, so any
        // perpendicular serves.
        side = glm::length(side) > kSame ? glm::normalize(side) : AnyPerpendicular(normal);

        // Mitre: widen the corner so both segments keep their width, within the limit.
        float scale = 1.0f;
        // Either segment makes the same angle with the bisector, so one is enough. A right-angled
        // corner seen face on gives cosine 0.707 and scale 1.414; turns beyond about 141 degrees
        // keep scale 1.
        const glm::vec3 segment = before ? in : outDir;
        const glm::vec3 segmentSide = glm::cross(segment, normal);
        if (glm::length(segmentSide) > kSame) {
            const float cosine = std::fabs(glm::dot(side, glm::normalize(segmentSide)));
            scale = cosine > 1.0f / kMiterLimit ? 1.0f / cosine : 1.0f;
        }
        const float width = line.startWidth + (line.endWidth - line.startWidth) * t;
        const glm::vec3 offset = side * (std::max(width, 0.0f) * 0.5f * scale);
        const Color color = Mix(line.startColor, line.endColor, t);
        out.vertices.push_back({point + offset, color, {t, 0.0f}});
        out.vertices.push_back({point - offset, color, {t, 1.0f}});
    };

    for (size_t i = 0; i < count; ++i) {
        addPair(i, along[i]);
    }
    if (loop) {
        addPair(0, 1.0f);
    }
    // Counts only the pairs added here, so the strip never joins a ribbon already in `out`. Three
    // pairs make two quads, 12 indices.
    const auto pairs = static_cast<std::uint32_t>((out.vertices.size() - base) / 2);
    for (std::uint32_t k = 0; k + 1 < pairs; ++k) {
        const std::uint32_t left = base + 2 * k;
        out.indices.insert(out.indices.end(),
                           {left, left + 1, left + 2, left + 1, left + 3, left + 2});
    }
}

} // namespace Engine
