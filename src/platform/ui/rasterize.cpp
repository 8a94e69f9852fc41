/*
 * Paints a batch of textured, tinted parallelograms into a bitmap on the CPU, one quad after
 * another, so later quads cover earlier ones. The corners and the clip of a quad give a box of
 * candidate pixels; each pixel centre is then expressed along two of the quad's edges, and those
 * two fractions decide coverage and pick the texture position. Texels are filtered premultiplied,
 * while the result is stored with straight alpha. Quad corners are in pixels with y up, whereas
 * bitmap rows run downwards.
 */
#include "platform/ui/rasterize.h"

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

// Coordinates past an edge repeat the edge texel, so Sample may ask for neighbours at -1 or at the
// width.
Premultiplied Texel(const Texture& texture, int x, int y) {
    x = std::clamp(x, 0, texture.width() - 1);
    y = std::clamp(y, 0, texture.height() - 1);
    const std::uint8_t* p =
        texture.pixels().data() + (static_cast<size_t>(y) * texture.width() + x) * 4;
    const float a = p[3] / 255.0f;
    return {p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a, a};
}

// Between texel centres, premultiplied so clear texels bleed no colour; nearest for textures
// that ask for hard pixels.
Premultiplied Sample(const Texture& texture, glm::vec2 uv) {
    // The half shift puts texel centres on whole numbers: in a texture 2 texels wide, u = 0.25
    // gives x = 0, texel 0 alone, and u = 0.5 gives x = 0.5, an even mix of texels 0 and 1.
    const float x = uv.x * static_cast<float>(texture.width()) - 0.5f;
    const float y = uv.y * static_cast<float>(texture.height()) - 0.5f;
    if (!texture.smooth) {
        return Texel(texture, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    // A plain cast would turn -0.5 into 0 and leave a negative fraction; floor gives -1 and 0.5.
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

// Corners 0, 1 and 3 span the parallelogram; corner 2 only takes part in the bounding box.
void DrawQuad(const Draw2D::Quad& quad, Paint::Bitmap& target) {
    const glm::vec2 origin = quad.corners[0];
    const glm::vec2 edgeS = quad.corners[1] - origin;
    const glm::vec2 edgeT = quad.corners[3] - origin;
    const float det = Cross(edgeS, edgeT);
    // A quad squashed to a line or a point has no area, and the divisions by det below would have
    // no meaning.
    if (std::fabs(det) < 1e-9f || !std::isfinite(det)) {
        return;
    }
    glm::vec2 low = quad.corners[0];
    glm::vec2 high = quad.corners[0];
    for (const glm::vec2& corner : quad.corners) {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    if (quad.clip) {
        low = glm::max(low, glm::vec2(quad.clip->x, quad.clip->y));
        high = glm::min(
            high, glm::vec2(quad.clip->x + quad.clip->width, quad.clip->y + quad.clip->height));
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(low.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(low.y)));
    const int x1 = std::min(target.width, static_cast<int>(std::ceil(high.x)));
    const int y1 = std::min(target.height, static_cast<int>(std::ceil(high.y)));
    const Texture* texture =
        quad.texture && quad.texture->width() > 0 ? quad.texture.get() : nullptr;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            const glm::vec2 centre(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
            // The loop bounds were rounded outwards, so a fractional clip edge is decided here by
            // the centre: with a clip starting at x = 10.6, pixel 10 (centre 10.5) is left out.
            if (centre.x < low.x || centre.x >= high.x || centre.y < low.y || centre.y >= high.y) {
                continue;
            }
            const glm::vec2 d = centre - origin;
            // Solves d = edgeS * s + edgeT * t by Cramer's rule; dividing by the signed det makes
            // it work for mirrored quads too.
            const float s = Cross(d, edgeT) / det;
            const float t = Cross(edgeS, d) / det;
            // The far edges are excluded, so a centre lying on an edge shared by two quads is not
            // blended twice.
            if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) {
                continue;
            }
            Premultiplied source{1.0f, 1.0f, 1.0f, 1.0f};
            if (texture != nullptr) {
                const glm::vec2 uv =
                    quad.uv[0] + (quad.uv[1] - quad.uv[0]) * s + (quad.uv[3] - quad.uv[0]) * t;
                source = Sample(*texture, uv);
            }
            const float alpha = std::clamp(source.a * quad.color.a, 0.0f, 1.0f);
            if (alpha <= 0.0f) {
                continue;
            }
            // Row py counts from the bottom of the screen, so py = 0 lands in the bitmap's last
            // row.
            std::uint8_t* pixel = target.At(px, target.height - 1 - py);
            const float below = pixel[3] / 255.0f * (1.0f - alpha);
            const float out = alpha + below;
            // Source-over blending, divided by the resulting alpha to get back to straight colour.
            // The source channel already carries the texture's alpha, so only the quad's alpha is
            // multiplied in. Half-transparent white over opaque black: (0.5 + 0) / 1 = 0.5, stored
            // as 128.
            auto channel = [&](float premultiplied, float tint, std::uint8_t destination) {
                const float value =
                    (premultiplied * tint * quad.color.a + destination / 255.0f * below) / out;
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            };
            pixel[0] = channel(source.r, quad.color.r, pixel[0]);
            pixel[1] = channel(source.g, quad.color.g, pixel[1]);
            pixel[2] = channel(source.b, quad.color.b, pixel[2]);
            pixel[3] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255.0f));
        }
    }
}

} // namespace

void Rasterize(const Draw2D& batch, Paint::Bitmap& target) {
    if (!target.IsValid()) {
        return;
    }
    for (const Draw2D::Quad& quad : batch.quads()) {
        DrawQuad(quad, target);
    }
}

} // namespace Engine::Ui
