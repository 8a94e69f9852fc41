#pragma once
// Text labels in DejaVu Sans through SDL_ttf. The text is rendered at the screen's pixel size
// into a texture of white glyphs (colour is applied when drawn) and kept until the text, its
// style or the wrap width changes, so colour fades and scale tweens cost no re-rendering.

#include "platform/ui/graphic.h"

#include <memory>
#include <string>

namespace Engine {

enum class FontStyle { Normal, Bold };

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text final : public Cloneable<Text, Graphic> {
public:
    const std::string& text() const { return m_text; }
    void SetText(std::string text); // UTF-8
    // Canvas units (points at the reference resolution); below 1 is an error and ignored.
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    FontStyle fontStyle() const { return m_fontStyle; }
    void SetFontStyle(FontStyle style) { m_fontStyle = style; }
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment) { m_alignment = alignment; }
    // On: lines break at spaces (or inside a word longer than the line) to fit the width.
    // Off: lines break only at '\n' and may run past the rectangle. Height always overflows.
    bool wrapping() const { return m_wrapping; }
    void SetWrapping(bool wrap) { m_wrapping = wrap; }
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing) { m_lineSpacing = spacing; }

    // The rendered glyphs (null before the first draw or for empty text) and their line count.
    const TexturePtr& renderedTexture() const { return m_rendered; }
    int renderedLineCount() const { return m_renderedLines; }

    void Populate(const UiGeometry& geometry, const Color& color, Draw2D& out) override;

    // Renders `text` now, as Populate would with this pixel scale and wrap width (in pixels, 0
    // for no wrapping). Null for empty text or without a font.
    struct Rendered {
        TexturePtr texture;
        int lines = 0;
    };
    static Rendered Render(const std::string& text, int pixelSize, FontStyle style,
                           TextAnchor alignment, int wrapWidthPixels, float lineSpacing);
    // The font files used: $BRIMVALE_ASSETS/fonts first, then the system's DejaVu folder.
    static std::string FontPath(FontStyle style);

private:
    struct CacheKey {
        std::string text;
        int pixelSize = 0;
        FontStyle style = FontStyle::Normal;
        TextAnchor alignment = TextAnchor::UpperLeft;
        int wrapWidth = 0;
        float lineSpacing = 1.0f;
        bool operator==(const CacheKey&) const = default;
    };

    std::string m_text;
    int m_fontSize = 40;
    FontStyle m_fontStyle = FontStyle::Normal;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_wrapping = true;
    float m_lineSpacing = 1.0f;

    CacheKey m_cacheKey;
    TexturePtr m_rendered;
    int m_renderedLines = 0;
};

} // namespace Engine
