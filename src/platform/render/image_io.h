#pragma once
// Pictures to and from files through SDL_image: PNG and JPEG in, PNG out. Pixels are RGBA8, top
// row first, as Texture holds them.

#include "platform/render/scene/texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::ImageFile {

// Null, with the reason in the error log, when the file is missing or not a picture.
TexturePtr Load(const std::string& path);
// From the bytes of a PNG or JPEG file (a downloaded picture).
TexturePtr Decode(const std::vector<std::uint8_t>& bytes, const std::string& name = "Image");
// Writes a PNG; false, with the reason logged, when the pixels do not fit the size or the file
// cannot be written.
bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace Engine::ImageFile
