#pragma once
// A picture in memory, RGBA8, top row first (the order image files and text rasterisers give).
// Materials and the 2D batch draw it; the renderer uploads it again whenever version() grows.
// Texture coordinates: (0, 0) is the first pixel (top left), (1, 1) the last (bottom right).

#include "platform/core/color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

class Texture {
public:
    // Null, with an error in the log, when the size is not positive or the pixels are not
    // width * height * 4 bytes.
    static TexturePtr Create(int width, int height, std::vector<std::uint8_t> rgba,
                             std::string name = "Texture");
    // One pixel of one colour (untinted quads, plain materials).
    static TexturePtr Solid(const Color& color, std::string name = "Solid");

    std::string name;
    // Repeats outside 0..1 (tiled ground); else the edge pixels stretch.
    bool repeat = false;
    // Smaller copies for far, slanted surfaces; worth it for tiled world textures, not for UI.
    bool mipmaps = false;
    // Blends neighbouring pixels; false shows them as hard squares.
    bool smooth = true;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    // Same checks as Create; on refusal the picture stays as it was.
    bool SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // Grows on every change of the pixels (the renderer notices changed flags by itself).
    std::uint64_t version() const { return m_version; }

private:
    Texture() = default;
    static bool Check(const std::string& name, int width, int height, std::size_t bytes);

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_version = 0;
};

} // namespace Engine
