/*
 * Validates and stores RGBA8 pictures. Creation and later replacement go through the same check
 * before anything is changed, so a texture that exists has a usable size and a matching byte
 * count. A successful replacement also raises the version, which tells the renderer to upload
 * again.
 */
#include "platform/render/scene/texture.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cmath>

namespace Engine {

bool Texture::Check(const std::string& name, int width, int height, std::size_t bytes) {
    if (width < 1 || height < 1) {
        Log::Error("Texture " + name + ": size " + std::to_string(width) + "x" +
                   std::to_string(height) + " is not usable");
        return false;
    }
    // 16384 on a side is more than any phone samples; it also keeps the byte count in range.
    if (width > 16384 || height > 16384) {
        Log::Error("Texture " + name + ": size " + std::to_string(width) + "x" +
                   std::to_string(height) + " is larger than 16384 on a side");
        return false;
    }
    // A 2x3 picture needs 24 bytes. The largest size allowed needs 1073741824, which fits even a
    // 32-bit size.
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (bytes != expected) {
        Log::Error("Texture " + name + ": " + std::to_string(bytes) + " bytes given, " +
                   std::to_string(expected) + " needed for RGBA8 " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    return true;
}

TexturePtr Texture::Create(int width, int height, std::vector<std::uint8_t> rgba,
                           std::string name) {
    if (!Check(name, width, height, rgba.size())) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    TexturePtr texture(new Texture());
    texture->name = std::move(name);
    texture->m_width = width;
    texture->m_height = height;
    texture->m_pixels = std::move(rgba);
    return texture;
}

TexturePtr Texture::Solid(const Color& color, std::string name) {
    // Clamping comes first, as a value outside 0..1 would not fit the byte; 0.5 becomes 127.5 and
    // rounds to 128.
    auto byte = [](float value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return Create(1, 1, {byte(color.r), byte(color.g), byte(color.b), byte(color.a)},
                  std::move(name));
}

bool Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (!Check(name, width, height, rgba.size())) {
        return false;
    }
    m_width = width;
    m_height = height;
    m_pixels = std::move(rgba);
    // Raised only after a successful change, so a refused call causes no new upload.
    ++m_version;
    return true;
}

} // namespace Engine
