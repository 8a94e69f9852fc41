/*
 * Builds, edits, decodes and saves RGBA pixel buffers. Create allocates and fills a buffer, and
 * Decode goes through it before copying a picture's rows in. Both finish by stamping `version`
 * from one shared counter, while SetPixel leaves the stamp alone, so a caller that edits pixels
 * ends the batch with MarkChanged.
 */
#include "platform/ui/texture.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace Engine {

namespace {
// Counts up before returning, so the first stamp is 1 and the default `version` of 0 is never
// handed out. The atomic keeps stamps distinct across threads.
std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> s_stamp{0};
    return ++s_stamp;
}

// Clamps before scaling, because 1.2 would give 306 and not fit a byte; 0.5 rounds to 128.
std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
} // namespace

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
    if (width < 1 || height < 1) {
        Log::Error("A texture needs a size of at least 1x1 pixel; got " + std::to_string(width) +
                   "x" + std::to_string(height));
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    auto texture = std::make_shared<Texture>();
    texture->width = width;
    texture->height = height;
    texture->pixels.resize(static_cast<size_t>(width) * height * 4);
    const std::uint8_t rgba[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < texture->pixels.size(); i += 4) {
        std::copy(rgba, rgba + 4, texture->pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    texture->version = NextStamp();
    return texture;
}

std::shared_ptr<Texture> Texture::Decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        Log::Error("Cannot decode a picture of " + std::to_string(bytes.size()) + " bytes");
        return nullptr;
    }
    // The stream only borrows `bytes`. The 1 passed to IMG_Load_RW makes it close the stream, on
    // failure too, so nothing here frees it.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = stream ? IMG_Load_RW(stream, 1) : nullptr;
    if (loaded == nullptr) {
        Log::Error(std::string("Cannot decode a picture: ") + IMG_GetError());
        return nullptr;
    }
    // RGBA32 means the byte order R, G, B, A on every platform, which is the layout `pixels` uses.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        Log::Error(std::string("Cannot convert a decoded picture: ") + SDL_GetError());
        return nullptr;
    }
    auto texture = Create(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Rows are copied singly because a surface's pitch may be wider than its w * 4 bytes of
    // pixels, while the texture packs rows with no gap.
    for (int row = 0; row < rgba->h; ++row) {
        const auto* source = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
        std::copy(source, source + static_cast<size_t>(rgba->w) * 4, texture->At(0, row));
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    texture->MarkChanged();
    return texture;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) {
        return Color::Clear();
    }
    const std::uint8_t* p = At(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || y < 0 || x >= width || y >= height || !IsValid()) {
        return;
    }
    std::uint8_t* p = At(x, y);
    p[0] = ToByte(color.r);
    p[1] = ToByte(color.g);
    p[2] = ToByte(color.b);
    p[3] = ToByte(color.a);
}

void Texture::MarkChanged() {
    version = NextStamp();
}

bool Texture::SavePng(const std::string& path) const {
    if (!IsValid()) {
        Log::Error("Cannot save an empty texture to " + path);
        return false;
    }
    // The surface borrows `pixels` without copying, so freeing it leaves the texture's buffer
    // intact.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        Log::Error(std::string("Cannot wrap a texture for saving: ") + SDL_GetError());
        return false;
    }
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) {
        Log::Error("Cannot write " + path + ": " + IMG_GetError());
    }
    return saved;
}

} // namespace Engine
