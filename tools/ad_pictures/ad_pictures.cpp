// Draws the two pictures of the game's in-house adverts, which promote another (made-up) game of
// the studio: a full-screen interstitial and a 1080x100 banner strip.
//   brimvale_ad_pictures <assets folder> [font file]
// writes <assets>/ads/in_house_interstitial.png and <assets>/ads/in_house_banner.png.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Components run from 0 to 1; Canvas::Blend scales them to bytes.
struct Rgb {
    float r, g, b;
};

// Gives `a` at t = 0 and `b` at t = 1; `t` is not clamped.
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

class Canvas {
public:
    // RGBA32 stores the bytes as R, G, B, A in memory on either byte order, which the indexing in
    // Blend relies on.
    Canvas(int width, int height)
        : m_surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)) {}
    ~Canvas() { SDL_FreeSurface(m_surface); }
    // The canvas owns its surface, so a copy would free it twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // To be checked before drawing or asking for the size, since those dereference the surface.
    bool Ok() const { return m_surface != nullptr; }
    int Width() const { return m_surface->w; }
    int Height() const { return m_surface->h; }
    SDL_Surface* Surface() const { return m_surface; }

    // Blends `colour` over the pixel with `alpha` (0..1).
    void Blend(int x, int y, Rgb colour, float alpha) {
        // Clipping happens here, so shapes and text may run past the edges of the canvas.
        if (x < 0 || y < 0 || x >= Width() || y >= Height() || alpha <= 0.0f) {
            return;
        }
        // Rows are `pitch` bytes apart, which may be more than four times the width.
        auto* p = static_cast<Uint8*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
        alpha = std::min(alpha, 1.0f);
        const float c[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) {
            // A byte of 100 under a component of 1.0 at alpha 0.25 becomes 75 + 63.75, rounded to
            // 139.
            p[i] = static_cast<Uint8>(std::lround(p[i] * (1.0f - alpha) + c[i] * 255.0f * alpha));
        }
        p[3] = 255;
    }

    // Dividing by Height() - 1 makes the last row exactly `bottom`; the canvas needs at least two
    // rows.
    void VerticalGradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < Height(); ++y) {
            const Rgb row =
                Mix(top, bottom, static_cast<float>(y) / static_cast<float>(Height() - 1));
            for (int x = 0; x < Width(); ++x) {
                Blend(x, y, row, 1.0f);
            }
        }
    }

    // Rounded rectangle with an antialiased edge.
    void RoundRect(float x0, float y0, float x1, float y1, float radius, Rgb colour, float alpha) {
        for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y) {
            for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
                // Coverage is measured at the pixel's centre. dx and dy are its distances from the
                // rectangle shrunk by `radius` on each side, and `outside` is how far it lies
                // beyond the rounded edge. On the edge coverage is one half, fading to none half a
                // pixel further out. For a corner at (140, 1048) with radius 40, pixel (150, 1058)
                // has dx = dy = 29.5, so `outside` is about 1.7 and it stays untouched.
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float dx = std::max({x0 + radius - px, 0.0f, px - (x1 - radius)});
                const float dy = std::max({y0 + radius - py, 0.0f, py - (y1 - radius)});
                const float outside = std::sqrt(dx * dx + dy * dy) - radius;
                Blend(x, y, colour, alpha * std::clamp(0.5f - outside, 0.0f, 1.0f));
            }
        }
    }

    void Disc(float cx, float cy, float radius, Rgb colour, float alpha) {
        // With the corner radius equal to half the side, the shrunken rectangle is a single point
        // and the shape is a circle.
        RoundRect(cx - radius, cy - radius, cx + radius, cy + radius, radius, colour, alpha);
    }

    // Text centred on (cx, cy).
    void Text(TTF_Font* font, const std::string& text, float cx, float cy, Rgb colour) {
        // Only the alpha of the rendered text is used below; the colour comes from Blend.
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), white);
        if (rendered == nullptr) {
            return;
        }
        // Converted so that alpha is byte 3 of each pixel, whatever format the font library
        // returned.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(rendered);
        if (rgba == nullptr) {
            return;
        }
        const int left = static_cast<int>(cx) - rgba->w / 2;
        const int top = static_cast<int>(cy) - rgba->h / 2;
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) {
                Blend(left + x, top + y, colour, row[x * 4 + 3] / 255.0f);
            }
        }
        SDL_FreeSurface(rgba);
    }

    // A low-poly boat seen from the side, the promoted game's hero.
    void Boat(float cx, float cy, float size, Rgb hull, Rgb cabin) {
        // Stacks thin bands from the narrow keel up to the wide deck. At size 220 the half-width
        // grows from 110, 55 pixels below `cy`, to 220 at `cy`. A step moves the band up by 0.125
        // pixels at any size, and bands are 2 pixels high, so they overlap without gaps.
        for (float t = 0.0f; t <= 1.0f; t += 0.5f / size) {
            const float half = size * (0.5f + 0.5f * t);
            const float y = cy + size * 0.25f * (1.0f - t);
            RoundRect(cx - half, y, cx + half, y + 2.0f, 0.0f, hull, 1.0f);
        }
        RoundRect(cx - size * 0.35f, cy - size * 0.35f, cx + size * 0.2f, cy, size * 0.06f, cabin,
                  1.0f);
        RoundRect(cx - size * 0.25f, cy - size * 0.27f, cx - size * 0.05f, cy - size * 0.1f, 4.0f,
                  {0.55f, 0.85f, 1.0f}, 1.0f);
    }

private:
    SDL_Surface* m_surface;
};

const Rgb kSeaTop{0.07f, 0.45f, 0.85f};
const Rgb kSeaBottom{0.02f, 0.18f, 0.45f};
const Rgb kSun{1.0f, 0.78f, 0.2f};
const Rgb kWhite{1.0f, 1.0f, 1.0f};
const Rgb kCoral{1.0f, 0.38f, 0.3f};
const Rgb kNavy{0.05f, 0.12f, 0.3f};

bool Interstitial(const std::string& path, const std::string& fontPath) {
    Canvas canvas(720, 1280);
    TTF_Font* title = TTF_OpenFont(fontPath.c_str(), 104);
    TTF_Font* body = TTF_OpenFont(fontPath.c_str(), 44);
    TTF_Font* button = TTF_OpenFont(fontPath.c_str(), 56);
    if (!canvas.Ok() || title == nullptr || body == nullptr || button == nullptr) {
        std::fprintf(stderr, "ad_pictures: %s\n", TTF_GetError());
        return false;
    }
    // Later shapes cover earlier ones, so the background comes first and each label follows its
    // button.
    canvas.VerticalGradient(kSeaTop, kSeaBottom);
    canvas.Disc(560.0f, 230.0f, 120.0f, kSun, 1.0f);
    for (int wave = 0; wave < 9; ++wave) {
        const float y = 720.0f + static_cast<float>(wave) * 52.0f;
        for (int crest = 0; crest < 8; ++crest) {
            // Odd rows shift by half the crest spacing. Neighbours in adjacent rows are then about
            // 72 pixels apart, more than the 68 of a disc's diameter, so the faint discs do not
            // overlap and the tint stays even.
            canvas.Disc(static_cast<float>(crest) * 100.0f + (wave % 2) * 50.0f, y, 34.0f, kWhite,
                        0.10f);
        }
    }
    canvas.Boat(360.0f, 640.0f, 220.0f, kCoral, kWhite);
    canvas.Text(title, "HARBOUR", 360.0f, 420.0f, kWhite);
    canvas.Text(title, "HOP", 360.0f, 520.0f, kSun);
    canvas.Text(body, "Dodge the ferries.", 360.0f, 900.0f, kWhite);
    canvas.Text(body, "Race the tide.", 360.0f, 960.0f, kWhite);
    // The button's shadow, drawn first: the button then covers it down to 1176, leaving a 14-pixel
    // strip below.
    canvas.RoundRect(150.0f, 1060.0f, 570.0f, 1190.0f, 40.0f, {0.0f, 0.0f, 0.0f}, 0.25f);
    canvas.RoundRect(140.0f, 1048.0f, 580.0f, 1176.0f, 40.0f, kSun, 1.0f);
    canvas.Text(button, "PLAY FREE", 360.0f, 1112.0f, kNavy);
    // Fonts are closed here because main calls TTF_Quit afterwards.
    TTF_CloseFont(title);
    TTF_CloseFont(body);
    TTF_CloseFont(button);
    return IMG_SavePNG(canvas.Surface(), path.c_str()) == 0;
}

bool Banner(const std::string& path, const std::string& fontPath) {
    Canvas canvas(1080, 100);
    TTF_Font* title = TTF_OpenFont(fontPath.c_str(), 46);
    TTF_Font* button = TTF_OpenFont(fontPath.c_str(), 32);
    if (!canvas.Ok() || title == nullptr || button == nullptr) {
        std::fprintf(stderr, "ad_pictures: %s\n", TTF_GetError());
        return false;
    }
    canvas.VerticalGradient(kSeaTop, kSeaBottom);
    canvas.Boat(90.0f, 52.0f, 70.0f, kCoral, kWhite);
    canvas.Text(title, "HARBOUR HOP", 420.0f, 50.0f, kWhite);
    // The radius is half the 60-pixel height, so the ends are half circles; the label sits at the
    // centre, (925, 50).
    canvas.RoundRect(800.0f, 20.0f, 1050.0f, 80.0f, 30.0f, kSun, 1.0f);
    canvas.Text(button, "PLAY FREE", 925.0f, 50.0f, kNavy);
    TTF_CloseFont(title);
    TTF_CloseFont(button);
    return IMG_SavePNG(canvas.Surface(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimvale_ad_pictures <assets folder> [font file]\n");
        return 2;
    }
    const std::string assets = argv[1];
    const std::string font =
        argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "ad_pictures: %s\n", TTF_GetError());
        return 1;
    }
    // The banner is skipped if the interstitial fails. The "ads" folder must already exist, as
    // saving does not create it.
    const bool ok = Interstitial(assets + "/ads/in_house_interstitial.png", font) &&
                    Banner(assets + "/ads/in_house_banner.png", font);
    TTF_Quit();
    if (!ok) {
        std::fprintf(stderr, "ad_pictures: could not write the pictures: %s\n", IMG_GetError());
        return 1;
    }
    return 0;
}
