#include "platform/ui/draw_list.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace Engine::Ui {

namespace {

float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

struct Premultiplied {
    float r, g, b, a;
};

Premultiplied Texel(const Texture& texture, int x, int y) {
    x = std::clamp(x, 0, texture.width - 1);
    y = std::clamp(y, 0, texture.height - 1);
    const std::uint8_t* p = texture.At(x, y);
    const float a = p[3] / 255.0f;
    return {p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a, a};
}

// Bilinear between texel centres, premultiplied so clear texels bleed no colour.
Premultiplied Sample(const Texture& texture, glm::vec2 uv) {
    const float x = uv.x * static_cast<float>(texture.width) - 0.5f;
    const float y = uv.y * static_cast<float>(texture.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const Premultiplied a = Texel(texture, x0, y0);
    const Premultiplied b = Texel(texture, x0 + 1, y0);
    const Premultiplied c = Texel(texture, x0, y0 + 1);
    const Premultiplied d = Texel(texture, x0 + 1, y0 + 1);
    auto mix = [&](float Premultiplied::*channel) {
        const float top = a.*channel + (b.*channel - a.*channel) * fx;
        const float bottom = c.*channel + (d.*channel - c.*channel) * fx;
        return top + (bottom - top) * fy;
    };
    return {mix(&Premultiplied::r), mix(&Premultiplied::g), mix(&Premultiplied::b),
            mix(&Premultiplied::a)};
}

void DrawQuad(const UiQuad& quad, Texture& target) {
    const glm::vec2 origin = quad.corners[0];
    const glm::vec2 edgeS = quad.corners[1] - origin;
    const glm::vec2 edgeT = quad.corners[3] - origin;
    const float det = Cross(edgeS, edgeT);
    if (std::fabs(det) < 1e-9f || !std::isfinite(det)) {
        return;
    }
    glm::vec2 low = quad.corners[0];
    glm::vec2 high = quad.corners[0];
    for (const glm::vec2& corner : quad.corners) {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(low.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(low.y)));
    const int x1 = std::min(target.width, static_cast<int>(std::ceil(high.x)));
    const int y1 = std::min(target.height, static_cast<int>(std::ceil(high.y)));
    const bool textured = quad.texture && quad.texture->IsValid();
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            const glm::vec2 d = glm::vec2(px + 0.5f, py + 0.5f) - origin;
            const float s = Cross(d, edgeT) / det;
            const float t = Cross(edgeS, d) / det;
            if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) {
                continue;
            }
            Premultiplied source{1.0f, 1.0f, 1.0f, 1.0f};
            if (textured) {
                const glm::vec2 uv =
                    quad.uv[0] + (quad.uv[1] - quad.uv[0]) * s + (quad.uv[3] - quad.uv[0]) * t;
                source = Sample(*quad.texture, uv);
            }
            const float alpha = std::clamp(source.a * quad.color.a, 0.0f, 1.0f);
            if (alpha <= 0.0f) {
                continue;
            }
            const float tintR = source.r * quad.color.r * quad.color.a;
            const float tintG = source.g * quad.color.g * quad.color.a;
            const float tintB = source.b * quad.color.b * quad.color.a;
            std::uint8_t* pixel = target.At(px, target.height - 1 - py);
            const float below = pixel[3] / 255.0f * (1.0f - alpha);
            const float outA = alpha + below;
            auto channel = [&](float premultipliedSource, std::uint8_t destination) {
                const float value = (premultipliedSource + destination / 255.0f * below) / outA;
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            };
            pixel[0] = channel(tintR, pixel[0]);
            pixel[1] = channel(tintG, pixel[1]);
            pixel[2] = channel(tintB, pixel[2]);
            pixel[3] =
                static_cast<std::uint8_t>(std::lround(std::clamp(outA, 0.0f, 1.0f) * 255.0f));
        }
    }
}

} // namespace

void Rasterize(const UiDrawList& list, Texture& target) {
    if (!target.IsValid()) {
        return;
    }
    for (const UiQuad& quad : list.quads) {
        DrawQuad(quad, target);
    }
    target.MarkChanged();
}

} // namespace Engine::Ui
