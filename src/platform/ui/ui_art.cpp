/*
 * Paints the UI's buttons, panels, backdrops, switches, icons and spinner in code. Each sprite
 * function builds a key and a closure and passes both to Cached, which runs the closure on the
 * first request and afterwards returns the stored sprite. The closures draw shapes onto a Bitmap
 * from back to front, so the order of Draw calls decides what covers what. Coordinates are pixels
 * with y growing downwards, and glyph shapes are given as fractions of a size `s` round a centre
 * `c`.
 */
#include "platform/ui/ui_art.h"

#include "platform/ui/painter.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <numbers>
#include <string>

namespace Engine::UiArt {

using namespace Paint;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Color Rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f, 1.0f};
}

const Color kShadow{0.05f, 0.06f, 0.12f, 0.35f};
const Color kWhite = Color::White();

// The key has to spell out everything the picture depends on, because `make` is ignored once the
// key is found. Each lambda has its own type and so its own instance of this function and of
// s_sprites, which means keys are shared only within one caller. The map has no lock, so calls
// must not overlap between threads.
template <class Make> Sprite Cached(const std::string& key, Make make) {
    static std::map<std::string, Sprite> s_sprites;
    auto found = s_sprites.find(key);
    if (found == s_sprites.end()) {
        found = s_sprites.emplace(key, make()).first;
        found->second.name = key;
        if (found->second.texture) {
            found->second.texture->name = key;
        }
    }
    return found->second;
}

// Part of the cache keys, so two palettes with the same name would share one picture. The fallback
// is Grey, as in PaletteColor, so name and colour agree for a value outside the enum.
const char* Name(Palette palette) {
    switch (palette) {
    case Palette::Green:
        return "Green";
    case Palette::Blue:
        return "Blue";
    case Palette::Orange:
        return "Orange";
    case Palette::Red:
        return "Red";
    case Palette::Purple:
        return "Purple";
    case Palette::Grey:
        return "Grey";
    case Palette::Yellow:
        return "Yellow";
    }
    return "Grey";
}

// A round face: shadow, lip, gradient face and a soft gloss on its upper half.
void RoundFace(Bitmap& texture, glm::vec2 center, glm::vec2 half, float radius, Color base) {
    // The lip is the same box 6 pixels lower, so just its bottom edge shows under the face; the
    // shadow sits 3 pixels lower still.
    Draw(texture, RoundedBox(center + glm::vec2(0, 9), half, radius), Solid(kShadow), 12.0f);
    Draw(texture, RoundedBox(center + glm::vec2(0, 6), half, radius), Solid(Darker(base, 0.35f)));
    Draw(texture, RoundedBox(center, half, radius),
         VerticalGradient(center.y - half.y, center.y + half.y, Lighter(base, 0.22f),
                          Darker(base, 0.08f)));
    // For a button's half size of 66 x 62 and radius 44, the gloss has a half size of 50.6 x 26.04
    // and spans from 53.9 to 1.9 pixels above the middle, inside the face's upper half. Its radius
    // is capped at its half height, here 26.04 instead of 30.8, so the corners fit.
    const glm::vec2 glossHalf(half.x - radius * 0.35f, half.y * 0.42f);
    Draw(texture,
         RoundedBox(center - glm::vec2(0, half.y * 0.45f), glossHalf,
                    std::min(radius * 0.7f, glossHalf.y)),
         VerticalGradient(center.y - half.y, center.y, WithAlpha(kWhite, 0.32f),
                          WithAlpha(kWhite, 0.06f)));
}

Shape Speaker(glm::vec2 c, float s) {
    // A box and a cone opening to the right, centred a little left of c.
    const Shape box =
        RoundedBox(c + glm::vec2(-0.42f, 0) * s, glm::vec2(0.14f, 0.17f) * s, 0.03f * s);
    const Shape cone = Polygon({c + glm::vec2(-0.32f, -0.17f) * s, c + glm::vec2(0.02f, -0.42f) * s,
                                c + glm::vec2(0.02f, 0.42f) * s, c + glm::vec2(-0.32f, 0.17f) * s});
    return Union(box, cone);
}

Shape Waves(glm::vec2 c, float s) {
    // The rings are centred on the cone's wide end, x = 0.02. The two half-planes mirror each
    // other about the horizontal and cut the rings to arcs whose limits slope by 0.75, about 37
    // degrees from it.
    const glm::vec2 centre = c + glm::vec2(0.02f, 0) * s;
    const Shape sector =
        Intersect(HalfPlane(centre, {-0.75f, -1.0f}), HalfPlane(centre, {-0.75f, 1.0f}));
    return Intersect(Union(Ring(centre, 0.2f * s, 0.045f * s), Ring(centre, 0.36f * s, 0.045f * s)),
                     sector);
}

Shape Note(glm::vec2 c, float s) {
    // Two beamed eighth notes.
    const Shape heads = Union(Circle(c + glm::vec2(-0.26f, 0.26f) * s, 0.13f * s),
                              Circle(c + glm::vec2(0.22f, 0.18f) * s, 0.13f * s));
    const Shape stems = Union(
        Capsule(c + glm::vec2(-0.15f, 0.26f) * s, c + glm::vec2(-0.15f, -0.32f) * s, 0.04f * s),
        Capsule(c + glm::vec2(0.33f, 0.18f) * s, c + glm::vec2(0.33f, -0.4f) * s, 0.04f * s));
    // Runs from -0.19 to 0.37, which is the stems' x of -0.15 and 0.33 widened by their 0.04, so
    // its ends line up with the outer sides of the stems.
    const Shape beam =
        Polygon({c + glm::vec2(-0.19f, -0.26f) * s, c + glm::vec2(0.37f, -0.44f) * s,
                 c + glm::vec2(0.37f, -0.3f) * s, c + glm::vec2(-0.19f, -0.12f) * s});
    return Union(Union(heads, stems), beam);
}

Sprite SwitchPicture(bool on, bool music) {
    constexpr int size = 240;
    Bitmap texture(size, size);
    const glm::vec2 c(size * 0.5f, size * 0.47f);
    const Color base = on ? Rgb(46, 204, 113) : Rgb(149, 165, 166);
    Draw(texture, Circle(c + glm::vec2(0, 9), 100), Solid(kShadow), 12.0f);
    Draw(texture, Circle(c + glm::vec2(0, 6), 100), Solid(Darker(base, 0.35f)));
    Draw(texture, Circle(c, 100),
         VerticalGradient(c.y - 100, c.y + 100, Lighter(base, 0.25f), Darker(base, 0.1f)));
    Draw(texture, Ring(c, 92, 3), Solid(WithAlpha(kWhite, 0.35f)));
    const float s = 130.0f;
    const Color glyph = on ? kWhite : Rgb(236, 240, 241);
    if (music) {
        Draw(texture, Note(c, s), Solid(glyph));
    } else {
        // Shifted right by 0.1 * 130 = 13 pixels, because the speaker's shape lies mostly left of
        // its centre. The waves take the same shift to stay lined up with the cone.
        Draw(texture, Speaker(c + glm::vec2(0.1f, 0) * s, s), Solid(glyph));
        if (on) {
            Draw(texture, Waves(c + glm::vec2(0.1f, 0) * s, s), Solid(glyph));
        }
    }
    if (!on) {
        // Drawn last so it crosses the glyph. Its ends lie 62 * sqrt(2), about 88 pixels, from the
        // centre, which with the 11 of its thickness stays inside the circle's 100.
        const Shape slash = Capsule(c + glm::vec2(-62, -62), c + glm::vec2(62, 62), 11);
        Draw(texture, Translate(slash, {0, 3}), Solid(WithAlpha(Color::Black(), 0.25f)), 4.0f);
        Draw(texture, slash, Solid(Rgb(231, 76, 60)));
    }
    return Sprite::Create(texture.ToTexture("UiArt"));
}

Shape IconShape(Icon icon, glm::vec2 c, float s) {
    switch (icon) {
    case Icon::Play:
        return Polygon({c + glm::vec2(-0.28f, -0.36f) * s, c + glm::vec2(0.38f, 0) * s,
                        c + glm::vec2(-0.28f, 0.36f) * s});
    case Icon::Close:
        return Union(
            Capsule(c + glm::vec2(-0.3f, -0.3f) * s, c + glm::vec2(0.3f, 0.3f) * s, 0.08f * s),
            Capsule(c + glm::vec2(0.3f, -0.3f) * s, c + glm::vec2(-0.3f, 0.3f) * s, 0.08f * s));
    case Icon::Home: {
        const Shape roof = Polygon({c + glm::vec2(0, -0.42f) * s, c + glm::vec2(0.44f, -0.02f) * s,
                                    c + glm::vec2(-0.44f, -0.02f) * s});
        const Shape body =
            RoundedBox(c + glm::vec2(0, 0.18f) * s, glm::vec2(0.3f, 0.22f) * s, 0.04f * s);
        const Shape door =
            RoundedBox(c + glm::vec2(0, 0.27f) * s, glm::vec2(0.08f, 0.14f) * s, 0.02f * s);
        return Subtract(Union(roof, body), door);
    }
    case Icon::Settings: {
        Shape gear = Circle(c, 0.3f * s);
        // Eight teeth, 45 degrees apart. Each starts at 0.26, inside the hub's radius of 0.3, so
        // it joins the hub without a gap.
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * kPi / 4.0f;
            const glm::vec2 dir(std::cos(a), std::sin(a));
            gear = Union(gear, Capsule(c + dir * 0.26f * s, c + dir * 0.4f * s, 0.075f * s));
        }
        return Subtract(gear, Circle(c, 0.13f * s));
    }
    case Icon::Shop: {
        const Shape basket =
            Polygon({c + glm::vec2(-0.36f, -0.22f) * s, c + glm::vec2(0.4f, -0.22f) * s,
                     c + glm::vec2(0.3f, 0.12f) * s, c + glm::vec2(-0.26f, 0.12f) * s});
        const Shape handle =
            Capsule(c + glm::vec2(-0.46f, -0.34f) * s, c + glm::vec2(-0.34f, -0.2f) * s, 0.05f * s);
        const Shape wheels = Union(Circle(c + glm::vec2(-0.18f, 0.3f) * s, 0.08f * s),
                                   Circle(c + glm::vec2(0.22f, 0.3f) * s, 0.08f * s));
        return Union(Union(basket, handle), wheels);
    }
    case Icon::Share: {
        const glm::vec2 a = c + glm::vec2(0.26f, -0.28f) * s;
        const glm::vec2 b = c + glm::vec2(-0.26f, 0) * s;
        const glm::vec2 d = c + glm::vec2(0.26f, 0.28f) * s;
        return Union(Union(Union(Circle(a, 0.12f * s), Circle(b, 0.12f * s)), Circle(d, 0.12f * s)),
                     Union(Capsule(a, b, 0.04f * s), Capsule(b, d, 0.04f * s)));
    }
    case Icon::Star: {
        std::vector<glm::vec2> corners;
        // Ten corners, 36 degrees apart, alternate between the outer radius 0.44 and the inner
        // 0.19. Starting at -90 degrees puts the first point at the top. The points reach 0.44 up
        // but only about 0.36 down, so the star is moved down by 0.03 to sit nearer the middle.
        for (int i = 0; i < 10; ++i) {
            const float a = -kPi / 2.0f + static_cast<float>(i) * kPi / 5.0f;
            const float r = (i % 2 == 0 ? 0.44f : 0.19f) * s;
            corners.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r +
                              glm::vec2(0, 0.03f * s));
        }
        return Polygon(corners);
    }
    case Icon::Back:
        return Union(
            Polygon({c + glm::vec2(-0.4f, 0) * s, c + glm::vec2(-0.04f, -0.32f) * s,
                     c + glm::vec2(-0.04f, 0.32f) * s}),
            RoundedBox(c + glm::vec2(0.14f, 0) * s, glm::vec2(0.24f, 0.1f) * s, 0.03f * s));
    case Icon::Check:
        return Union(
            Capsule(c + glm::vec2(-0.32f, 0.02f) * s, c + glm::vec2(-0.08f, 0.26f) * s, 0.08f * s),
            Capsule(c + glm::vec2(-0.08f, 0.26f) * s, c + glm::vec2(0.34f, -0.24f) * s, 0.08f * s));
    }
    return Circle(c, 0.3f * s);
}

const char* Name(Icon icon) {
    switch (icon) {
    case Icon::Play:
        return "Play";
    case Icon::Close:
        return "Close";
    case Icon::Home:
        return "Home";
    case Icon::Settings:
        return "Settings";
    case Icon::Shop:
        return "Shop";
    case Icon::Share:
        return "Share";
    case Icon::Star:
        return "Star";
    case Icon::Back:
        return "Back";
    case Icon::Check:
        return "Check";
    }
    return "Icon";
}

} // namespace

Color PaletteColor(Palette palette) {
    switch (palette) {
    case Palette::Green:
        return Rgb(46, 204, 113);
    case Palette::Blue:
        return Rgb(52, 152, 219);
    case Palette::Orange:
        return Rgb(243, 156, 18);
    case Palette::Red:
        return Rgb(231, 76, 60);
    case Palette::Purple:
        return Rgb(155, 89, 182);
    case Palette::Grey:
        return Rgb(127, 140, 141);
    case Palette::Yellow:
        return Rgb(241, 196, 15);
    }
    return Rgb(127, 140, 141);
}

Sprite Button(Palette palette) {
    return Cached(std::string("Button") + Name(palette), [palette] {
        constexpr int size = 160;
        Bitmap texture(size, size);
        // The face spans x 14 to 146 and y 13 to 137, and the shadow's box ends at y 146, leaving
        // room below it. The left corners stop curving at 14 + 44 = 58, within the 60 given to
        // Sprite::Create.
        RoundFace(texture, {size * 0.5f, size * 0.5f - 5.0f}, {66.0f, 62.0f}, 44.0f,
                  PaletteColor(palette));
        return Sprite::Create(texture.ToTexture("UiArt"), "", glm::vec4(60.0f));
    });
}

Sprite Panel() {
    return Cached("Panel", [] {
        constexpr int size = 200;
        Bitmap texture(size, size);
        const glm::vec2 c(size * 0.5f, size * 0.5f - 4.0f);
        Draw(texture, RoundedBox(c + glm::vec2(0, 10), {80, 80}, 48),
             Solid(WithAlpha(kShadow, 0.45f)), 18.0f);
        Draw(texture, RoundedBox(c, {82, 82}, 50), Solid(Rgb(44, 62, 80)));
        // 6 pixels smaller on each side than the dark box, with the radius also 6 smaller, so the
        // corners share a centre and the rim has an even width.
        Draw(texture, RoundedBox(c, {76, 76}, 44),
             VerticalGradient(c.y - 76, c.y + 76, Rgb(255, 255, 255), Rgb(232, 238, 245)));
        return Sprite::Create(texture.ToTexture("UiArt"), "", glm::vec4(80.0f));
    });
}

Sprite Backdrop(Palette palette) {
    return Cached(std::string("Backdrop") + Name(palette), [palette] {
        constexpr int width = 270;
        constexpr int height = 480;
        Bitmap texture(width, height);
        const Color base = PaletteColor(palette);
        // Twice the half size needed, so the box's edges lie outside the bitmap and cannot show.
        Draw(texture, RoundedBox({width * 0.5f, height * 0.5f}, {width, height}, 0),
             VerticalGradient(0, height, Lighter(base, 0.18f), Darker(base, 0.35f)));
        // Bands 40 wide with gaps of 40, slanting right by 0.6 * 480 = 288 from top to bottom. The
        // first starts off the left edge at x = -240 and meets the bottom at 48 to 88, so the
        // lower left is striped too.
        for (int band = -6; band < 10; band += 2) {
            const float x = static_cast<float>(band) * 40.0f;
            Draw(texture,
                 Polygon({{x, 0},
                          {x + 40, 0},
                          {x + 40 + height * 0.6f, height},
                          {x + height * 0.6f, height}}),
                 Solid(WithAlpha(kWhite, 0.05f)), 6.0f);
        }
        return Sprite::Create(texture.ToTexture("UiArt"));
    });
}

Sprite SoundSwitch(bool on) {
    return Cached(on ? "SoundOn" : "SoundOff", [on] { return SwitchPicture(on, false); });
}

Sprite MusicSwitch(bool on) {
    return Cached(on ? "MusicOn" : "MusicOff", [on] { return SwitchPicture(on, true); });
}

Sprite IconSprite(Icon icon) {
    return Cached(std::string("Icon") + Name(icon), [icon] {
        constexpr int size = 128;
        Bitmap texture(size, size, {1, 1, 1, 0});
        const glm::vec2 c(size * 0.5f, size * 0.5f);
        const Shape shape = IconShape(icon, c, size * 0.9f);
        Draw(texture, Translate(shape, {0, 4}), Solid(WithAlpha(Color::Black(), 0.22f)), 4.0f);
        Draw(texture, shape, Solid(kWhite));
        return Sprite::Create(texture.ToTexture("UiArt"));
    });
}

Sprite Spinner() {
    return Cached("Spinner", [] {
        constexpr int size = 128;
        Bitmap texture(size, size, {1, 1, 1, 0});
        const glm::vec2 c(size * 0.5f, size * 0.5f);
        // Twelve dots fading round the circle.
        for (int i = 0; i < 12; ++i) {
            // Dot i sits at i * 30 degrees, clockwise since y grows downwards. Alpha goes from
            // 0.15 to 1 and radius from 4 to 9.5, so the brightest dot ends up beside the faintest
            // and the jump gives the ring a direction. The largest reaches 46 + 9.5 = 55.5 pixels
            // from the centre, inside the 64 available.
            const float a = static_cast<float>(i) * kPi / 6.0f;
            const glm::vec2 at = c + glm::vec2(std::cos(a), std::sin(a)) * 46.0f;
            Draw(texture, Circle(at, 4.0f + static_cast<float>(i) * 0.5f),
                 Solid(WithAlpha(kWhite, 0.15f + 0.85f * static_cast<float>(i) / 11.0f)));
        }
        return Sprite::Create(texture.ToTexture("UiArt"));
    });
}

} // namespace Engine::UiArt
