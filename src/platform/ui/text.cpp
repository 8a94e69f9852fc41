/*
 * Turns a string into a white texture whose alpha holds the glyphs, and places it as one tinted
 * quad inside a UI rectangle. Populate converts the layout to pixels and calls Render only when
 * something that shapes the pixels has changed. Render gets a font from the process-wide store,
 * breaks the text into lines, renders each through SDL_ttf and copies them into one bitmap. Sizes
 * are pixels while rendering and canvas units again when the quad is placed.
 */
#include "platform/ui/text.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/ui/painter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <utility>

namespace Engine {

namespace {

// Larger glyphs than this only make huge textures; the reference layout never needs them.
constexpr int kMaxPixelSize = 512;

bool FileExists(const std::string& path) {
    return std::ifstream(path).good();
}

// One TTF_Font per style and pixel size, opened on first use and kept for the process.
class Fonts {
public:
    // The fonts have to be closed before TTF_Quit shuts the library down; entries for fonts that
    // failed to open are null.
    ~Fonts() {
        for (auto& [key, font] : m_fonts) {
            if (font != nullptr) {
                TTF_CloseFont(font);
            }
        }
        if (m_initialised) {
            TTF_Quit();
        }
    }

    TTF_Font* Get(FontStyle style, int pixelSize) {
        if (!Initialise()) {
            return nullptr;
        }
        const auto key = std::make_pair(style, pixelSize);
        if (auto found = m_fonts.find(key); found != m_fonts.end()) {
            return found->second;
        }
        const std::string path = Text::FontPath(style);
        TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
        if (font == nullptr && !m_reported[static_cast<int>(style)]) {
            m_reported[static_cast<int>(style)] = true;
            Log::Error("Cannot open the font " + path + " (" + TTF_GetError() +
                       "); texts in that style stay empty");
        }
        // A failed open is stored as null too, so the same style and size is not looked up on disk
        // again.
        m_fonts[key] = font;
        return font;
    }

private:
    // Starts SDL_ttf on first need and tries once only: after a failure m_failed keeps later calls
    // from retrying and logging again.
    bool Initialise() {
        if (!m_initialised && !m_failed) {
            m_initialised = TTF_Init() == 0;
            m_failed = !m_initialised;
            if (m_failed) {
                Log::Error(std::string("Cannot start SDL_ttf: ") + TTF_GetError() +
                           "; texts stay empty");
            }
        }
        return m_initialised;
    }

    std::map<std::pair<FontStyle, int>, TTF_Font*> m_fonts;
    bool m_initialised = false;
    bool m_failed = false;
    // Indexed by style, so a missing font is logged once and not again for every pixel size.
    bool m_reported[2] = {false, false};
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

// Empty text and a failed measurement both count as width 0, which BreakLines takes as fitting.
int WidthOf(TTF_Font* font, const std::string& text) {
    int width = 0;
    int height = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) {
        return 0;
    }
    return width;
}

// Length in bytes of the UTF-8 sequence that starts at `lead`.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // The leading one bits of the first byte give the length: 0xC3 is 11000011, so two bytes.
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    if ((lead >> 3) == 0x1E) {
        return 4;
    }
    return 1; // a stray byte stands alone
}

// The longest prefix of whole characters that fits, at least one character.
size_t FittingPrefix(TTF_Font* font, const std::string& word, int width) {
    // The word must not be empty. Its first character is accepted unmeasured, so the caller's
    // cutting loop moves on even when the width is too small for any glyph.
    size_t fits = SequenceLength(static_cast<unsigned char>(word[0]));
    for (size_t at = fits; at < word.size();) {
        // Capped at the end of the word, since a sequence cut short may announce more bytes than
        // remain.
        const size_t next =
            std::min(word.size(), at + SequenceLength(static_cast<unsigned char>(word[at])));
        if (WidthOf(font, word.substr(0, next)) > width) {
            break;
        }
        fits = next;
        at = next;
    }
    return std::min(fits, word.size());
}

// Splits at newlines first, then fills each paragraph greedily with words when wrapWidth is
// positive. Every paragraph yields at least one line, so blank lines keep their place and the
// result is never empty.
std::vector<std::string> BreakLines(TTF_Font* font, const std::string& text, int wrapWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (wrapWidth <= 0) {
            lines.push_back(paragraph);
        } else {
            std::string current;
            size_t at = 0;
            // The <= lets an empty paragraph, or the empty word after a trailing space, pass
            // through once; after the last word, at becomes size + 1 and ends the loop.
            while (at <= paragraph.size()) {
                size_t space = paragraph.find(' ', at);
                if (space == std::string::npos) {
                    space = paragraph.size();
                }
                std::string word = paragraph.substr(at, space - at);
                at = space + 1;
                // The whole line is measured again with the new word, rather than adding up
                // separate widths. The space that falls at a break is dropped.
                const std::string candidate = current.empty() ? word : current + " " + word;
                if (WidthOf(font, candidate) <= wrapWidth) {
                    current = candidate;
                    continue;
                }
                if (!current.empty()) {
                    lines.push_back(current);
                }
                current = std::move(word);
                // A word wider than a whole line is cut into pieces; what is left over stays in
                // current, and following words can join it.
                while (!current.empty() && WidthOf(font, current) > wrapWidth) {
                    const size_t cut = FittingPrefix(font, current, wrapWidth);
                    lines.push_back(current.substr(0, cut));
                    current.erase(0, cut);
                }
            }
            lines.push_back(current);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Column and Row need the enumerators to run row by row in threes: value 5 is column 2, row 1, the
// right of the middle row.
int Column(TextAnchor alignment) {
    return static_cast<int>(alignment) % 3; // 0 left, 1 centre, 2 right
}
int Row(TextAnchor alignment) {
    return static_cast<int>(alignment) / 3; // 0 upper, 1 middle, 2 lower
}

} // namespace

void Text::SetText(std::string text) {
    m_text = std::move(text);
}

void Text::SetFontSize(int size) {
    if (size < 1) {
        Log::Error("A text's font size must be at least 1; got " + std::to_string(size));
        return;
    }
    m_fontSize = size;
}

std::string Text::FontPath(FontStyle style) {
    const std::string file = style == FontStyle::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    const std::string bundled = Assets::Path("fonts/" + file);
    if (FileExists(bundled)) {
        return bundled;
    }
    // Returned without a check; if this file is missing as well, Fonts::Get reports it when the
    // open fails.
    return "/usr/share/fonts/truetype/dejavu/" + file;
}

Text::Rendered Text::Render(const std::string& text, int pixelSize, FontStyle style,
                            TextAnchor alignment, int wrapWidthPixels, float lineSpacing) {
    if (text.empty()) {
        return {};
    }
    TTF_Font* font = TheFonts().Get(style, std::clamp(pixelSize, 1, kMaxPixelSize));
    if (font == nullptr) {
        return {};
    }
    const std::vector<std::string> lines = BreakLines(font, text, wrapWidthPixels);
    // Negative spacing counts as 0, and the step between lines is at least one pixel.
    const int lineSkip = std::max(
        1, static_cast<int>(std::lround(TTF_FontLineSkip(font) * std::max(lineSpacing, 0.0f))));
    // The last line needs the font's full height, not a step: three lines with a step of 30 and a
    // height of 24 give 2 * 30 + 24 = 84.
    const int height = lineSkip * static_cast<int>(lines.size() - 1) + TTF_FontHeight(font);

    struct Line {
        SDL_Surface* surface = nullptr;
        int width = 0;
    };
    std::vector<Line> rendered;
    // Starts at 1 so that a text made only of newlines still gives a valid bitmap.
    int width = 1;
    for (const std::string& line : lines) {
        Line entry;
        if (!line.empty()) {
            if (SDL_Surface* blended =
                    TTF_RenderUTF8_Blended(font, line.c_str(), {255, 255, 255, 255})) {
                // RGBA32 fixes the byte order in memory on every platform, so alpha is byte 3 in
                // the copy below. The conversion makes a new surface, and the blended one is freed
                // here.
                entry.surface = SDL_ConvertSurfaceFormat(blended, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(blended);
            }
            if (entry.surface == nullptr) {
                Log::Error(std::string("Cannot render a text line: ") + TTF_GetError());
            } else {
                entry.width = entry.surface->w;
            }
        }
        width = std::max(width, entry.width);
        // Blank and failed lines are kept with a null surface, because the index gives each line
        // its height in the picture.
        rendered.push_back(entry);
    }

    // White everywhere with zero alpha: only alpha is copied in, the colour comes from the quad,
    // and filtering at glyph edges mixes in no dark fringe.
    Paint::Bitmap glyphs(width, std::max(height, 1), {1.0f, 1.0f, 1.0f, 0.0f});
    for (size_t i = 0; i < rendered.size(); ++i) {
        SDL_Surface* surface = rendered[i].surface;
        if (surface == nullptr) {
            continue;
        }
        const int column = Column(alignment);
        const int left = column == 0   ? 0
                         : column == 1 ? (width - surface->w) / 2
                                       : width - surface->w;
        const int top = static_cast<int>(i) * lineSkip;
        SDL_LockSurface(surface);
        for (int y = 0; y < surface->h && top + y < glyphs.height; ++y) {
            // Rows are stepped by pitch, as a surface may pad them beyond width * 4 bytes.
            const auto* source =
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w && left + x < glyphs.width; ++x) {
                glyphs.At(left + x, top + y)[3] = source[x * 4 + 3];
            }
        }
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
    }
    return {glyphs.ToTexture("Text"), static_cast<int>(lines.size())};
}

void Text::Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) {
    // Pixels per canvas unit; the fallback of 1 also keeps the divisions below from dividing by
    // zero.
    const float factor = geometry.scaleFactor > 0.0f ? geometry.scaleFactor : 1.0f;
    CacheKey key;
    key.text = m_text;
    // A font size of 40 at a factor of 0.5 is rendered at 20 pixels, so glyphs are drawn at screen
    // size and not stretched.
    key.pixelSize =
        std::clamp(static_cast<int>(std::lround(m_fontSize * factor)), 1, kMaxPixelSize);
    key.style = m_fontStyle;
    key.alignment = m_alignment;
    // Zero means no wrapping to BreakLines, so a very narrow rectangle is held at 1. Colour,
    // position and height are left out of the key: changing them reuses the texture.
    key.wrapWidth =
        m_wrapping ? std::max(1, static_cast<int>(std::lround(geometry.rect.width * factor))) : 0;
    key.lineSpacing = m_lineSpacing;
    // A text that cannot be rendered (too wide for a texture) is tried again only once changed.
    if (!(key == m_cacheKey)) {
        Rendered rendered = Render(key.text, key.pixelSize, key.style, key.alignment, key.wrapWidth,
                                   key.lineSpacing);
        m_rendered = std::move(rendered.texture);
        m_renderedLines = rendered.lines;
        m_cacheKey = std::move(key);
    }
    if (!m_rendered) {
        return;
    }
    const Rect& rect = geometry.rect;
    // Back from pixels to canvas units, the units of the rectangle.
    const float width = static_cast<float>(m_rendered->width()) / factor;
    const float height = static_cast<float>(m_rendered->height()) / factor;
    const int column = Column(m_alignment);
    const int row = Row(m_alignment);
    float x = column == 0   ? rect.xMin()
              : column == 1 ? rect.center().x - width * 0.5f
                            : rect.xMax() - width;
    // With y up, the upper row hangs from yMax. A text larger than the rectangle runs over its
    // edges, evenly on both sides when centred.
    float y = row == 0   ? rect.yMax() - height
              : row == 1 ? rect.center().y - height * 0.5f
                         : rect.yMin();
    // On an unscaled, unrotated path, land glyph pixels on screen pixels so they stay sharp.
    const Affine2& map = geometry.toScreen;
    if (map.axisX == glm::vec2(factor, 0.0f) && map.axisY == glm::vec2(0.0f, factor)) {
        // Rounds in screen pixels, then maps back: with origin 100.3, factor 2 and x = 5, 110.3
        // becomes 110 and x becomes 4.85.
        x = (std::round(map.origin.x + x * factor) - map.origin.x) / factor;
        y = (std::round(map.origin.y + y * factor) - map.origin.y) / factor;
    }
    AddQuad(geometry, {x, y, width, height}, m_rendered, {0, 0}, {1, 1}, color, out);
}

} // namespace Engine
