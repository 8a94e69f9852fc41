#include "platform/render/outline_triangles.h"

#include <cstddef>
#include <glm/vec2.hpp>

namespace Engine {

namespace {

// Twice the signed area of (o, a, b): above 0 when it turns counter-clockwise. In doubles, where
// the products of float differences are exact, so points on one line give 0.
double Turn(const glm::dvec2& o, const glm::dvec2& a, const glm::dvec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

bool TriangulateOutline(const std::vector<glm::vec2>& outline, bool clockwise,
                        std::vector<std::int32_t>& triangles) {
    const std::size_t n = outline.size();
    if (n < 3) {
        return false;
    }
    const double sign = clockwise ? -1.0 : 1.0;
    std::vector<glm::dvec2> p(n);
    std::vector<std::size_t> next(n), prev(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = glm::dvec2(outline[i]);
        next[i] = (i + 1) % n;
        prev[i] = (i + n - 1) % n;
    }
    // An ear: a corner turning the outline's way with no other corner inside or on its triangle,
    // so cutting it off leaves a simple outline.
    auto isEar = [&](std::size_t a, std::size_t v, std::size_t b) {
        if (!(sign * Turn(p[a], p[v], p[b]) > 0.0)) {
            return false;
        }
        for (std::size_t q = next[b]; q != a; q = next[q]) {
            if (sign * Turn(p[a], p[v], p[q]) >= 0.0 && sign * Turn(p[v], p[b], p[q]) >= 0.0 &&
                sign * Turn(p[b], p[a], p[q]) >= 0.0) {
                return false;
            }
        }
        return true;
    };
    const std::size_t start = triangles.size();
    auto emit = [&](std::size_t a, std::size_t v, std::size_t b) {
        triangles.push_back(static_cast<std::int32_t>(a));
        triangles.push_back(static_cast<std::int32_t>(v));
        triangles.push_back(static_cast<std::int32_t>(b));
    };
    std::size_t left = n;
    std::size_t at = 0;
    std::size_t tried = 0;
    while (left > 3) {
        const std::size_t a = prev[at];
        const std::size_t b = next[at];
        if (isEar(a, at, b)) {
            emit(a, at, b);
            next[a] = b;
            prev[b] = a;
            --left;
            tried = 0;
            at = b;
            continue;
        }
        at = b;
        if (++tried > left) {
            triangles.resize(start);
            return false;
        }
    }
    if (!(sign * Turn(p[prev[at]], p[at], p[next[at]]) > 0.0)) {
        triangles.resize(start);
        return false;
    }
    emit(prev[at], at, next[at]);
    return true;
}

} // namespace Engine
