/*
 * Composes the end panel's pictures from a card, painted shapes and rendered text, and keeps one
 * loaded set of each kind for the process. Every painter starts from Card, adds its shapes, lays
 * text through Title or Stamp and converts the bitmap to a named texture. EndPictures and
 * ButtonPictures go through Read, which prefers the files and calls the matching paint function
 * when one fails. A picture's place in its list is its index, so paths and painters must keep the
 * same order. Positions are pixels from the top left, with y growing downwards.
 */
#include "scenes/level/level_pictures.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/render/image_io.h"
#include "platform/ui/painter.h"
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Scenes::LevelPictures {

namespace {

using namespace Engine::Paint;

// Takes channels from 0 to 255 and gives an opaque colour: 51 becomes 0.2.
Engine::Color Rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f, 1.0f};
}

const Engine::Color kShadow{0.05f, 0.06f, 0.12f, 0.4f};

// Lays white glyphs (a rendered text) over the picture in `color`, centred on `center`.
void Stamp(Bitmap& target, const std::string& text, int pixelSize, glm::vec2 center,
           const Engine::Color& color) {
    const Engine::Text::Rendered rendered = Engine::Text::Render(
        text, pixelSize, Engine::FontStyle::Bold, Engine::TextAnchor::MiddleCenter, 0, 1.0f);
    if (!rendered.texture) {
        return; // no font: the picture keeps its shapes
    }
    const Engine::Texture& glyphs = *rendered.texture;
    // Turns the centre into the top left corner of the glyph bitmap; integer halves keep glyph
    // pixels aligned with picture pixels, so nothing is resampled.
    const int left = static_cast<int>(center.x) - glyphs.width() / 2;
    const int top = static_cast<int>(center.y) - glyphs.height() / 2;
    for (int y = 0; y < glyphs.height(); ++y) {
        for (int x = 0; x < glyphs.width(); ++x) {
            const int tx = left + x, ty = top + y;
            // Text that overhangs the picture is clipped here, which keeps reads and writes inside
            // the bitmap.
            if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height) {
                continue;
            }
            // Four bytes a pixel, rows packed without gaps; the fourth byte, alpha, is the one
            // used, so the text's colour comes from `color` alone.
            const std::uint8_t* glyph =
                glyphs.pixels().data() + (static_cast<size_t>(y) * glyphs.width() + x) * 4;
            const float coverage = glyph[3] / 255.0f * color.a;
            if (coverage <= 0.0f) {
                continue;
            }
            const Engine::Color under = target.GetPixel(tx, ty);
            Engine::Color over = Mix(under, color, coverage);
            // Alpha builds up instead of being mixed: coverage 0.35 over an alpha of 0.4 gives 0.4
            // + 0.35 * 0.6 = 0.61, and an opaque card stays opaque under the faint title shadow.
            over.a = under.a + coverage * (1.0f - under.a);
            target.SetPixel(tx, ty, over);
        }
    }
}

// A rounded card with a drop shadow, a gradient face and a title with a darker copy below it.
Bitmap Card(int width, int height, const Engine::Color& face, float radius) {
    Bitmap picture(width, height);
    // Leaves a 16 pixel margin and lifts the face by 4, which gives the copies below it room. A
    // 900 x 560 card has its face from x 16 to 884 and y 12 to 540.
    const glm::vec2 half(width * 0.5f - 16.0f, height * 0.5f - 16.0f);
    const glm::vec2 centre(width * 0.5f, height * 0.5f - 4.0f);
    Draw(picture, RoundedBox(centre + glm::vec2(0, 10), half, radius), Solid(kShadow), 14.0f);
    // Drawn before the face and 6 pixels lower, so just a darker rim shows under the bottom edge,
    // like the side of a thick card.
    Draw(picture, RoundedBox(centre + glm::vec2(0, 6), half, radius), Solid(Darker(face, 0.35f)));
    Draw(picture, RoundedBox(centre, half, radius),
         VerticalGradient(centre.y - half.y, centre.y + half.y, Lighter(face, 0.25f), face));
    return picture;
}

// The dark copy goes first, or it would cover the white text.
void Title(Bitmap& picture, const std::string& text, int size, glm::vec2 at) {
    Stamp(picture, text, size, at + glm::vec2(0, 6), Engine::Color{0.0f, 0.0f, 0.0f, 0.35f});
    Stamp(picture, text, size, at, Engine::Color::White());
}

Engine::TexturePtr Won() {
    Bitmap picture = Card(900, 560, Rgb(46, 178, 88), 60.0f);
    // Three stars over the title.
    auto star = [](glm::vec2 c, float r) {
        std::vector<glm::vec2> corners;
        // Ten corners, 36 degrees apart, alternate between the outer radius and 0.45 of it. The
        // first is at -90 degrees, which points up because y grows downwards; r = 80 gives notches
        // at 36.
        for (int i = 0; i < 10; ++i) {
            const float a = -1.5707963f + 3.14159265f * i / 5.0f;
            const float radius = i % 2 == 0 ? r : r * 0.45f;
            corners.push_back(c + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
        return Polygon(corners);
    };
    const Engine::Color gold = Rgb(255, 214, 64);
    for (const auto& [x, r] : {std::pair{300.0f, 60.0f}, {450.0f, 80.0f}, {600.0f, 60.0f}}) {
        // The radius picks out the middle star, which sits 25 pixels higher than its smaller
        // neighbours.
        const float y = r > 70.0f ? 150.0f : 175.0f;
        Draw(picture, star({x, y + 6}, r), Solid(Darker(gold, 0.4f)));
        Draw(picture, star({x, y}, r), Solid(gold));
    }
    Title(picture, "YOU WIN!", 130, {450, 330});
    Stamp(picture, "The police are swallowed", 44, {450, 455}, Engine::Color::White());
    return picture.ToTexture("EndWon");
}

Engine::TexturePtr Wrecked() {
    Bitmap picture = Card(900, 560, Rgb(236, 120, 32), 60.0f);
    // A burst: a ragged ring of spikes around a dark core.
    std::vector<glm::vec2> spikes;
    // 24 corners at 15 degree steps, alternately 95 and 55 pixels out, make 12 spikes. The core's
    // radius of 42 stays inside the notches, so yellow shows all round it.
    for (int i = 0; i < 24; ++i) {
        const float a = 6.2831853f * i / 24.0f;
        const float radius = i % 2 == 0 ? 95.0f : 55.0f;
        spikes.push_back(glm::vec2(450, 160) + radius * glm::vec2(std::cos(a), std::sin(a)));
    }
    Draw(picture, Polygon(spikes), Solid(Rgb(255, 220, 70)));
    Draw(picture, Circle({450, 160}, 42.0f), Solid(Rgb(90, 40, 20)));
    Title(picture, "WRECKED!", 130, {450, 330});
    Stamp(picture, "Your car went over the edge", 44, {450, 455}, Engine::Color::White());
    return picture.ToTexture("EndWrecked");
}

Engine::TexturePtr Busted() {
    Bitmap picture = Card(900, 560, Rgb(40, 70, 170), 60.0f);
    // A police light: red and blue domes on a bar.
    Draw(picture, RoundedBox({450, 185}, {150, 22}, 14.0f), Solid(Rgb(30, 30, 40)));
    // The circle is cut at y 180, within the bar's span of 163 to 207, so dome and bar meet
    // without a gap. The bar is painted first and the domes lie over it.
    Draw(picture, Intersect(Circle({365, 185}, 70.0f), HalfPlane({365, 180}, {0, 1})),
         Solid(Rgb(240, 40, 40)));
    Draw(picture, Intersect(Circle({535, 185}, 70.0f), HalfPlane({535, 180}, {0, 1})),
         Solid(Rgb(60, 140, 255)));
    Title(picture, "BUSTED!", 130, {450, 330});
    Stamp(picture, "The police caught you", 44, {450, 455}, Engine::Color::White());
    return picture.ToTexture("EndBusted");
}

Engine::TexturePtr ButtonPicture(const std::string& text, const Engine::Color& face,
                                 const std::string& name) {
    // The radius of 80 is just under the face's half height of 84, which makes the ends almost
    // semicircular.
    Bitmap picture = Card(640, 200, face, 80.0f);
    Title(picture, text, 72, {320, 94});
    return picture.ToTexture(name);
}

// Reads the files of `paths`; any that cannot be read makes the whole set painted instead.
std::vector<Engine::TexturePtr> Read(const std::vector<std::string>& paths,
                                     std::vector<Engine::TexturePtr> (*paint)()) {
    std::vector<Engine::TexturePtr> pictures;
    for (const std::string& path : paths) {
        Engine::TexturePtr picture = Engine::ImageFile::Load(Engine::Assets::Path(path));
        if (!picture) {
            Engine::Log::Error("Level picture " + path + " is missing; painting them all");
            // Drops the pictures already loaded, so a set never mixes files with painted ones. The
            // first failure ends the loop, and its path is the one logged.
            return paint();
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace

std::string EndPicturePath(int index) {
    return "level/end_" + std::to_string(index) + ".png";
}

std::string ButtonPicturePath(int index) {
    return "level/button_" + std::to_string(index) + ".png";
}

// The order must match the indices of EndPicturePath, since either source can fill the same list.
std::vector<Engine::TexturePtr> PaintEndPictures() {
    return {Won(), Wrecked(), Busted()};
}

std::vector<Engine::TexturePtr> PaintButtonPictures() {
    return {ButtonPicture("NEXT LEVEL", Rgb(52, 190, 96), "ButtonNext"),
            ButtonPicture("TRY AGAIN", Rgb(240, 150, 40), "ButtonRetry")};
}

const std::vector<Engine::TexturePtr>& EndPictures() {
    // Loaded on the first call and kept until the process ends, so the returned reference stays
    // valid; a file changed later is not read again.
    static const std::vector<Engine::TexturePtr> pictures =
        Read({EndPicturePath(0), EndPicturePath(1), EndPicturePath(2)}, PaintEndPictures);
    return pictures;
}

const std::vector<Engine::TexturePtr>& ButtonPictures() {
    // Cached apart from the end pictures: a missing button file repaints the two buttons and
    // leaves the end pictures as they were read.
    static const std::vector<Engine::TexturePtr> pictures =
        Read({ButtonPicturePath(0), ButtonPicturePath(1)}, PaintButtonPictures);
    return pictures;
}

} // namespace Scenes::LevelPictures
