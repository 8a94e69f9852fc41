/*
 * Moves pictures between encoded files or bytes and RGBA8 pixels in memory, with SDL surfaces as
 * the step between. Load and Decode differ only in where the encoded bytes come from; both hand
 * the surface to FromSurface, which makes the Texture. SavePng goes the other way, wrapping the
 * caller's pixels in a surface. Each failure is logged and returned as null or false.
 */
#include "platform/render/image_io.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <memory>

namespace Engine::ImageFile {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Takes ownership of `loaded`, so it is freed on each way out and callers must not free it. They
// check for null first.
TexturePtr FromSurface(SDL_Surface* loaded, const std::string& name) {
    SurfacePtr owned(loaded);
    // One known layout whatever the file held (palette, grey, RGB).
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(owned.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        Log::Error("Image " + name + ": cannot convert to RGBA (" + SDL_GetError() + ")");
        return nullptr;
    }
    const int width = rgba->w;
    const int height = rgba->h;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
    if (SDL_LockSurface(rgba.get()) != 0) {
        Log::Error("Image " + name + ": cannot read its pixels (" + SDL_GetError() + ")");
        return nullptr;
    }
    // Copied row by row because SDL may pad its rows: a picture 3 pixels wide needs 12 bytes a
    // row, but a pitch of 16 would put 4 stray bytes between rows. The Texture's rows are packed.
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                    rowBytes);
    }
    SDL_UnlockSurface(rgba.get());
    return Texture::Create(width, height, std::move(pixels), name);
}

} // namespace

TexturePtr Load(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        Log::Error("Image " + path + ": cannot load (" + IMG_GetError() + ")");
        return nullptr;
    }
    return FromSurface(loaded, path);
}

TexturePtr Decode(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    if (bytes.empty()) {
        Log::Error("Image " + name + ": no bytes to decode");
        return nullptr;
    }
    // The stream reads `bytes` in place without a copy, so they must stay alive until decoding
    // ends.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) {
        Log::Error("Image " + name + ": cannot read the bytes (" + SDL_GetError() + ")");
        return nullptr;
    }
    // The 1 makes SDL_image close the stream, even when decoding fails.
    SDL_Surface* loaded = IMG_Load_RW(stream, 1);
    if (loaded == nullptr) {
        Log::Error("Image " + name + ": cannot decode (" + IMG_GetError() + ")");
        return nullptr;
    }
    return FromSurface(loaded, name);
}

bool SavePng(const std::string& path, int width, int height,
             const std::vector<std::uint8_t>& rgba) {
    // SDL trusts the size it is given, so a short buffer would be read past its end. A 2x3 picture
    // needs exactly 24 bytes.
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        Log::Error("Image " + path + ": " + std::to_string(rgba.size()) +
                   " bytes do not make an RGBA picture of " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    // SDL only reads through the pointer here; the surface does not own the pixels.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()),
                                                          width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        Log::Error("Image " + path + ": " + SDL_GetError());
        return false;
    }
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        Log::Error("Image " + path + ": cannot write the PNG (" + IMG_GetError() + ")");
        return false;
    }
    return true;
}

} // namespace Engine::ImageFile
