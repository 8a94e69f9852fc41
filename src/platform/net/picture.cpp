/*
 * PNG or JPEG bytes become a tightly packed RGBA picture, either directly through Decode or from a
 * download held by a PictureRequest. Decode reads format and size from the raw header, applies the
 * limits, and only then lets SDL_image decode, after which the pixels are converted and copied. A
 * PictureRequest does its work on demand: its getters, apart from Url, call Settle, which decodes
 * once after the transfer has ended. The transfer itself advances only in Http::Poll, so waiting
 * on IsDone without polling never finishes.
 */
#include "platform/net/picture.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>

namespace Engine {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

enum class Format { Unknown, Png, Jpeg };

struct Header {
    Format format = Format::Unknown;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // True once width and height were read, which tells a missing size from a stored zero.
    bool sized = false;
};

// Joins count bytes, highest first: 0x01 0x2c gives 1 * 256 + 44 = 300. The caller must make sure
// the range lies within bytes, as nothing is checked here.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// PNG: the signature, then the IHDR chunk whose first fields are width and height.
bool ReadPng(std::string_view bytes, Header& header) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        return false;
    }
    header.format = Format::Png;
    // After the 8 signature bytes come a 4-byte chunk length, the type at 12, the width at 16 and
    // the height at 20, so 24 bytes are needed. A shorter file still counts as PNG but stays
    // unsized, and Decode refuses it.
    if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR") {
        header.width = BigEndian(bytes, 16, 4);
        header.height = BigEndian(bytes, 20, 4);
        header.sized = true;
    }
    return true;
}

// JPEG: start-of-image, then segments up to the first start-of-frame, which holds the size.
bool ReadJpeg(std::string_view bytes, Header& header) {
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xff ||
        static_cast<unsigned char>(bytes[1]) != 0xd8 ||
        static_cast<unsigned char>(bytes[2]) != 0xff) {
        return false;
    }
    header.format = Format::Jpeg;
    std::size_t at = 2;
    // Each step needs four bytes: the two of the marker and the two of the length.
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff) {
            return true; // not a marker where one must be: the decoder will refuse it
        }
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xff) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {
            at += 2; // markers without a length
            continue;
        }
        const std::size_t length = BigEndian(bytes, at + 2, 2);
        // Frame headers use markers 0xc0 to 0xcf, but 0xc4, 0xc8 and 0xcc in that range have other
        // uses and hold no picture size.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // Marker, length and a precision byte take 5 bytes, then height and width take 2 each, 9
        // in all. Height comes first, unlike in PNG.
        if (frame && at + 9 <= bytes.size()) {
            header.height = BigEndian(bytes, at + 5, 2);
            header.width = BigEndian(bytes, at + 7, 2);
            header.sized = true;
            return true;
        }
        // The length counts its own two bytes, so a value below 2 is malformed; the header stays
        // unsized.
        if (length < 2) {
            return true;
        }
        // The length leaves out the marker, hence the extra 2: a segment at 2 with length 16 is
        // followed by one at 20.
        at += 2 + length;
    }
    return true;
}

std::shared_ptr<const Picture> Refuse(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return nullptr;
}

} // namespace

namespace Pictures {

std::shared_ptr<const Picture> Decode(std::string_view bytes, std::string* error) {
    if (bytes.size() > MaxBytes) {
        return Refuse(error, "picture file larger than " + std::to_string(MaxBytes) + " bytes");
    }
    Header header;
    if (!ReadPng(bytes, header) && !ReadJpeg(bytes, header)) {
        return Refuse(error, "not a PNG or JPEG picture");
    }
    if (!header.sized) {
        return Refuse(error, "picture header without a size");
    }
    // Testing the header's size before decoding keeps a small file that claims a huge picture from
    // costing the memory for its pixels.
    if (header.width == 0 || header.height == 0 || header.width > MaxSide ||
        header.height > MaxSide) {
        return Refuse(error, "picture of " + std::to_string(header.width) + "x" +
                                 std::to_string(header.height) + " pixels is not within 1.." +
                                 std::to_string(MaxSide) + " a side");
    }

    // The stream reads the caller's bytes in place, so they must stay valid until the load below
    // returns. The 1 passed there makes SDL_image close the stream, on failure too.
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return Refuse(error, std::string("cannot read picture bytes: ") + SDL_GetError());
    }
    // The decoder is picked by the header we checked, never by guessing again.
    Surface decoded(IMG_LoadTyped_RW(source, 1, header.format == Format::Png ? "PNG" : "JPG"));
    if (!decoded) {
        return Refuse(error, std::string("damaged picture: ") + IMG_GetError());
    }
    // The limits were tested on the header's numbers, so they hold for the decoded surface only if
    // both sizes agree.
    if (decoded->w != static_cast<int>(header.width) ||
        decoded->h != static_cast<int>(header.height)) {
        return Refuse(error, "picture size differs from its header");
    }
    // RGBA32 names the byte order in memory, so red comes first on little-endian and big-endian
    // machines alike.
    Surface rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        return Refuse(error, std::string("cannot convert picture: ") + SDL_GetError());
    }

    auto picture = std::make_shared<Picture>();
    picture->width = rgba->w;
    picture->height = rgba->h;
    // A surface row may be padded, so rows are copied one at a time: a width of 3 always takes 12
    // bytes here, whatever the pitch.
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4u;
    picture->rgba.resize(row * static_cast<std::size_t>(rgba->h));
    if (SDL_LockSurface(rgba.get()) != 0) {
        return Refuse(error, std::string("cannot read picture pixels: ") + SDL_GetError());
    }
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(picture->rgba.data() + row * static_cast<std::size_t>(y),
                    pixels + static_cast<std::size_t>(rgba->pitch) * static_cast<std::size_t>(y),
                    row);
    }
    SDL_UnlockSurface(rgba.get());
    return picture;
}

} // namespace Pictures

std::shared_ptr<PictureRequest> PictureRequest::Get(const std::string& url, double timeoutSeconds) {
    return std::make_shared<PictureRequest>(Http::Get(url, timeoutSeconds));
}

PictureRequest::PictureRequest(std::shared_ptr<WebRequest> transfer)
    : m_transfer(std::move(transfer)) {}

// Turns the ended transfer into a picture or an error, once. The first getter called after the end
// pays for the decoding on its own thread; later calls return at once because m_settled is set.
void PictureRequest::Settle() const {
    if (m_settled || !m_transfer->IsDone()) {
        return;
    }
    m_settled = true;
    if (!m_transfer->Succeeded()) {
        m_error = m_transfer->Error(); // the transfer logged it already
        return;
    }
    m_picture = Pictures::Decode(m_transfer->Body(), &m_error);
    if (!m_picture) {
        Log::Error("Picture: " + m_transfer->Url() + " failed: " + m_error);
    }
}

bool PictureRequest::IsDone() const {
    Settle();
    return m_settled;
}

// False while the transfer runs as well as after a failure; IsDone tells the two apart.
bool PictureRequest::Succeeded() const {
    Settle();
    return m_picture != nullptr;
}

const std::string& PictureRequest::Error() const {
    Settle();
    return m_error;
}

const std::shared_ptr<const Picture>& PictureRequest::Result() const {
    Settle();
    return m_picture;
}

const std::string& PictureRequest::Url() const {
    return m_transfer->Url();
}

} // namespace Engine
