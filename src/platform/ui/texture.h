#pragma once
// Pictures the UI draws: RGBA8 pixel buffers made by the project (generated art, rendered text,
// decoded downloads). The renderer uploads a texture and uploads it again when `version` moves.

#include "platform/core/color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct Texture {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes: R, G, B, A, straight (not premultiplied) alpha; row 0 is the top
    // row, as pictures are stored.
    std::vector<std::uint8_t> pixels;
    // A process-wide stamp taken at creation and at every MarkChanged, so a renderer that keys
    // its uploads on (texture, version) never mistakes a new picture for an old one.
    std::uint64_t version = 0;

    // A texture filled with one colour; sizes below 1 are an error in the log and give 1x1.
    static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear());
    // Decodes PNG or JPEG bytes (a download). Null, with an error in the log, on bad data.
    static std::shared_ptr<Texture> Decode(const std::vector<std::uint8_t>& bytes);

    bool IsValid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * height * 4;
    }
    std::uint8_t* At(int x, int y) {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    Color GetPixel(int x, int y) const; // top-row origin; outside is clear
    void SetPixel(int x, int y, const Color& color);
    // Call after writing pixels so renderers upload the new picture.
    void MarkChanged();

    // Writes a PNG; false, with an error in the log, when it cannot.
    bool SavePng(const std::string& path) const;
};

using TexturePtr = std::shared_ptr<const Texture>;

} // namespace Engine
