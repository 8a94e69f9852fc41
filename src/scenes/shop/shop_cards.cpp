/*
 * Paints a shop card pixel by pixel into a bitmap and hands it back as a texture. MakeShopCard
 * works from back to front, from shadow and frame to face, car, strip and words, and each layer
 * covers the ones before it, so the order of the steps matters. Shapes go through the painter's
 * Draw, while ready-made pictures go through DrawPicture, which reads them with Sample and lays
 * them down with Blend. Positions are in pixels with y growing downwards.
 */
#include "scenes/shop/shop_cards.h"

#include "platform/ui/painter.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_art.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace Scenes {

namespace {

using namespace Engine::Paint;

// Face and floor-shadow colours, one pair for each state; the floor is the darker of its pair so
// that it shows on the face.
constexpr Engine::Color kCard{0.98f, 0.98f, 1.0f, 1.0f};
constexpr Engine::Color kFloor{0.83f, 0.87f, 0.93f, 1.0f};
constexpr Engine::Color kPickedCard{0.9f, 1.0f, 0.9f, 1.0f};
constexpr Engine::Color kPickedFloor{0.74f, 0.9f, 0.76f, 1.0f};

// Bilinear sample of a texture at texture pixel coordinates.
Engine::Color Sample(const Engine::Texture& texture, float x, float y) {
    // Pixel centres sit at half coordinates, so 0.5 is taken off first: x = 0.5 gives the first
    // column alone, x = 1.0 an even mix of the first two. Clamping repeats the border pixels
    // outside the picture, which must be at least one pixel in size.
    const int w = texture.width();
    const int h = texture.height();
    x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(w - 1));
    y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const auto& px = texture.pixels();
    float out[4];
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int xx, int yy) {
            return static_cast<float>(px[(static_cast<size_t>(yy) * w + xx) * 4 + c]) / 255.0f;
        };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        out[c] = top + (bottom - top) * fy;
    }
    return {out[0], out[1], out[2], out[3]};
}

// Lays `color` over the pixel with `alpha`.
void Blend(Bitmap& target, int x, int y, const Engine::Color& color, float alpha) {
    // Pixels outside the target are skipped here, so DrawPicture can run over the card's edge
    // without clipping its box.
    if (x < 0 || y < 0 || x >= target.width || y >= target.height || alpha <= 0.0f) {
        return;
    }
    const Engine::Color under = target.GetPixel(x, y);
    // Colours are not premultiplied, so the mix is weighted by alpha and divided by the resulting
    // one. Laying 0.5 over a pixel of alpha 0.5 gives 0.75, with two thirds of the colour from the
    // new layer. `color.a` is not used; the caller passes the strength as `alpha`.
    const float a = alpha + under.a * (1.0f - alpha);
    if (a <= 0.0f) {
        return;
    }
    auto mix = [&](float top, float bottom) {
        return (top * alpha + bottom * under.a * (1.0f - alpha)) / a;
    };
    target.SetPixel(x, y, {mix(color.r, under.r), mix(color.g, under.g), mix(color.b, under.b), a});
}

// Draws `picture` scaled into the box at (left, top) of `width` x `height` pixels.
void DrawPicture(Bitmap& target, const Engine::Texture& picture, float left, float top, float width,
                 float height, const Engine::Color* tint = nullptr) {
    // Picture pixels per card pixel. The loops map each card pixel's centre back into the picture,
    // so width and height must not be zero.
    const float sx = static_cast<float>(picture.width()) / width;
    const float sy = static_cast<float>(picture.height()) / height;
    for (int y = static_cast<int>(top); y < static_cast<int>(std::ceil(top + height)); ++y) {
        for (int x = static_cast<int>(left); x < static_cast<int>(std::ceil(left + width)); ++x) {
            const Engine::Color c = Sample(picture, (static_cast<float>(x) + 0.5f - left) * sx,
                                           (static_cast<float>(y) + 0.5f - top) * sy);
            // A tint replaces the picture's colour but keeps its alpha, which turns it into a
            // stencil; the tint's own alpha is ignored.
            Blend(target, x, y, tint ? Engine::Color{tint->r, tint->g, tint->b, 1.0f} : c, c.a);
        }
    }
}

} // namespace

Engine::TexturePtr MakeShopCard(const Engine::TexturePtr& car, bool picked, const std::string& name,
                                const ShopCardValues& values) {
    const float w = static_cast<float>(values.width);
    const float h = static_cast<float>(values.height);
    Bitmap card(values.width, values.height);
    // The margin keeps room for the shadow, more below than above. With the defaults the centre is
    // (230, 195) and the half size (220, 190), so the box spans y 5 to 385 on a card 400 high.
    const float inset = values.shadow;
    const glm::vec2 centre{w * 0.5f, (h - inset) * 0.5f};
    const glm::vec2 half{w * 0.5f - inset, (h - inset) * 0.5f - inset * 0.5f};

    // A soft shadow, the frame when picked, the card's face.
    Draw(card, Translate(RoundedBox(centre, half, values.radius), {0.0f, inset * 0.6f}),
         Solid({0.05f, 0.05f, 0.2f, 0.35f}), values.shadow);
    const Engine::Color green = Engine::UiArt::PaletteColor(Engine::UiArt::Palette::Green);
    // The frame is a full-size green box that the smaller face then covers except for its rim. By
    // default a picked face spans y 17 to 373 and its corner radius drops from 40 to 32.8.
    float faceInset = 0.0f;
    if (picked) {
        Draw(card, RoundedBox(centre, half, values.radius), Solid(green));
        faceInset = values.frame;
    }
    const glm::vec2 faceHalf = half - glm::vec2(faceInset);
    const float faceRadius = values.radius - faceInset * 0.6f;
    const float faceTop = centre.y - faceHalf.y;
    const float faceBottom = centre.y + faceHalf.y;
    Draw(card, RoundedBox(centre, faceHalf, faceRadius),
         VerticalGradient(faceTop, faceBottom, picked ? kPickedCard : kCard,
                          Darker(picked ? kPickedCard : kCard, 0.05f)));

    // The car on a floor shadow, above the strip.
    const float stripTop = faceBottom - static_cast<float>(values.stripHeight);
    if (car) {
        // Keeps the picture's proportions at the fixed width; the picture's own width must not be
        // zero.
        const float carHeight =
            values.carWidth * static_cast<float>(car->height()) / static_cast<float>(car->width());
        const float carTop = faceTop + values.carTop;
        // The floor shadow sits 82 % down the car, but its centre stays at least 20 pixels above
        // the strip however tall the picture is.
        const glm::vec2 floorCentre{w * 0.5f, std::min(carTop + carHeight * 0.82f, stripTop - 20)};
        Draw(
            card,
            [floorCentre, &values](glm::vec2 p) {
                // An ellipse with radii of 189 and 34 pixels at the default car width. The result
                // is negative inside, zero on the rim and positive outside; the factor 30 brings
                // it near pixel units above and below the centre, while it changes more slowly
                // towards the sides.
                const glm::vec2 d = (p - floorCentre) / glm::vec2(values.carWidth * 0.45f, 34.0f);
                return (glm::length(d) - 1.0f) * 30.0f;
            },
            Solid(picked ? kPickedFloor : kFloor), 14.0f);
        DrawPicture(card, *car, (w - values.carWidth) * 0.5f, carTop, values.carWidth, carHeight);
    }

    // The strip at the foot: the card's lower corners, in the state's colour.
    const Engine::Color stripColor =
        picked ? green : Engine::UiArt::PaletteColor(Engine::UiArt::Palette::Orange);
    // Cutting the face's own box at stripTop gives the strip the same rounded lower corners. It is
    // drawn after the car, so it covers whatever part of a tall picture reaches below that line.
    Draw(card,
         Intersect(RoundedBox(centre, faceHalf, faceRadius),
                   HalfPlane({0.0f, stripTop}, {0.0f, -1.0f})),
         VerticalGradient(stripTop, faceBottom, Lighter(stripColor, 0.1f), stripColor));

    // The strip's words in white, with a check or play mark before them.
    const std::string words = picked ? "IN USE" : "WATCH AD";
    const Engine::Text::Rendered text =
        Engine::Text::Render(words, values.stripFont, Engine::FontStyle::Bold,
                             Engine::TextAnchor::MiddleCenter, 0, 1.0f);
    const float markSize = static_cast<float>(values.stripFont) * 1.1f;
    const float gap = 14.0f;
    // Without a text texture the size counts as zero and the words are left out further down.
    const float textWidth = text.texture ? static_cast<float>(text.texture->width()) : 0.0f;
    const float textHeight = text.texture ? static_cast<float>(text.texture->height()) : 0.0f;
    // Centres mark, gap and words as one row. With the default font the mark is 46.2 pixels wide,
    // so words 240 pixels wide put rowLeft at 79.9. The mark's place is kept even if its texture
    // is missing.
    const float rowLeft = (w - (markSize + gap + textWidth)) * 0.5f;
    const float rowMiddle = (stripTop + faceBottom) * 0.5f;
    const Engine::Sprite mark =
        Engine::UiArt::IconSprite(picked ? Engine::UiArt::Icon::Check : Engine::UiArt::Icon::Play);
    if (mark.texture) {
        DrawPicture(card, *mark.texture, rowLeft, rowMiddle - markSize * 0.5f, markSize, markSize);
    }
    if (text.texture) {
        // The words take only their shape from the rendered text; the mark above is drawn in its
        // own colours.
        const Engine::Color white = Engine::Color::White();
        DrawPicture(card, *text.texture, rowLeft + markSize + gap, rowMiddle - textHeight * 0.5f,
                    textWidth, textHeight, &white);
    }
    return card.ToTexture("ShopCard " + name + (picked ? " picked" : ""));
}

} // namespace Scenes
