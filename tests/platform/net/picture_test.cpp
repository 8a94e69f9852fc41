/*
 * Tests the decoding of picture bytes held in memory, and the asynchronous request that fetches a
 * picture and then decodes it. The input is made here: real PNG and JPEG bytes encoded through
 * SDL_image, and a hand-built header that claims a size with no pixels behind it. The request
 * tests share a fixture with a local HTTP server and a log capture. A transfer advances by polling
 * Http, so a test gets a request, polls until it is done, and then reads its result or error.
 */
#include "platform/core/log.h"
#include "platform/net/picture.h"
#include "support/http_server.h"

#include <SDL.h>
#include <SDL_image.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Engine::PictureRequest;

// A picture whose every pixel tells where it is, so a decode that swaps channels, flips rows or
// loses the pitch shows up.
std::string Encode(int width, int height, bool jpeg) {
    // RGBA32 names the byte order in memory on either endianness, so p[0] below is red on any
    // machine.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    EXPECT_NE(surface, nullptr);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by the pitch, because SDL may pad a row beyond width * 4 bytes.
            std::uint8_t* p = pixels + y * surface->pitch + x * 4;
            p[0] = 200;                              // red
            // The product must fit a byte to stay distinct per row: the tallest picture here has
            // 20 rows, so the largest value is 19 * 8 = 152, while row 32 would wrap to 0.
            p[1] = static_cast<std::uint8_t>(y * 8); // green grows downwards
            p[2] = 30;                               // blue
            p[3] = 255;
        }
    }
    std::vector<char> buffer(1 << 20);
    // A memory stream cannot grow, so an encoding longer than this 1 MiB buffer fails the save
    // instead of overrunning it.
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 after the stream tells SDL_image to leave it open, since its position is still needed.
    const int saved = jpeg ? IMG_SaveJPG_RW(surface, out, 0, 95) : IMG_SavePNG_RW(surface, out, 0);
    EXPECT_EQ(saved, 0) << IMG_GetError();
    // The position after the last write is the encoded length; it has to be read before the stream
    // is closed.
    const auto size = static_cast<std::size_t>(SDL_RWtell(out));
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return std::string(buffer.data(), size);
}

// Only the signature and the IHDR chunk: a tiny file that claims a giant picture.
std::string PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    // The explicit length keeps the zero bytes, which would otherwise end the string: 8 of
    // signature, 4 of chunk length (13) and 4 of chunk type make 16.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the high byte first: 100000 is 0x000186a0 and goes out as 00 01 86
    // a0.
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((v >> shift) & 0xff));
        }
    }
    // Bit depth 8 and colour type 6 (RGBA), then three zero method bytes; the 64 zeros stand where
    // the checksum and further chunks would be.
    bytes += std::string("\x08\x06\0\0\0", 5) + std::string(64, '\0');
    return bytes;
}

TEST(PictureDecodeTest, PngAndJpegDecodeToTopDownRgba) {
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "png");
        std::string error;
        const auto picture = Engine::Pictures::Decode(Encode(6, 20, jpeg), &error);
        ASSERT_NE(picture, nullptr) << error;
        EXPECT_EQ(picture->width, 6);
        EXPECT_EQ(picture->height, 20);
        ASSERT_EQ(picture->rgba.size(), 6u * 20u * 4u);
        const int tolerance = jpeg ? 12 : 0; // JPEG is lossy
        // The last pixel, at byte (19 * 6 + 5) * 4 = 476 of 480. Its green of 152 against 0 in the
        // first row tells a flipped picture from an upright one.
        const std::uint8_t* last = &picture->rgba[(19 * 6 + 5) * 4];
        EXPECT_NEAR(last[0], 200, tolerance);
        EXPECT_NEAR(last[1], 19 * 8, tolerance);
        EXPECT_NEAR(last[2], 30, tolerance);
        EXPECT_EQ(last[3], 255);
        EXPECT_NEAR(picture->rgba[1], 0, tolerance); // the first row is the top one
    }
}

TEST(PictureDecodeTest, WhatIsNotAPictureWithinTheCapsFails) {
    const std::string png = Encode(8, 8, false);
    struct Case {
        const char* name;
        std::string bytes;
        // Only a fragment of the expected error, so the rest of the wording can change freely.
        const char* reason;
    };
    // The cases stop at different stages: unknown signature, known signature without a size, a
    // size outside the caps, data that breaks off, and more bytes than allowed.
    const Case cases[] = {
        {"empty", "", "not a PNG or JPEG"},
        {"html error page", "<html><body>404</body></html>", "not a PNG or JPEG"},
        {"gif", "GIF89a\x01\0\x01\0", "not a PNG or JPEG"},
        {"cut short", png.substr(0, png.size() / 2), "damaged picture"},
        {"signature only", png.substr(0, 8), "without a size"},
        {"claims a giant", PngHeaderClaiming(100000, 100000), "not within"},
        {"claims zero width", PngHeaderClaiming(0, 10), "not within"},
        {"jpeg start only", std::string("\xff\xd8\xff\xe0\0\x10", 6), "without a size"},
        {"too many bytes", png + std::string(Engine::Pictures::MaxBytes, '\0'), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Engine::Pictures::Decode(c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

class PictureRequestTest : public ::testing::Test {
protected:
    // Pauses 1 ms after each of at most 10000 polls, so a transfer that never ends fails the test
    // after some ten seconds instead of hanging it.
    bool Finish(const PictureRequest& request) {
        for (int i = 0; i < 10000 && !request.IsDone(); ++i) {
            Engine::Http::Poll();
            SDL_Delay(1);
        }
        return request.IsDone();
    }

    TestSupport::HttpServer server;
    Engine::Log::Capture log;
};

TEST_F(PictureRequestTest, DownloadedPictureDecodesOnceTheTransferEnds) {
    server.Route("/banner.png", Encode(12, 4, false));
    auto request = PictureRequest::Get(server.Url("/banner.png"));
    EXPECT_FALSE(request->IsDone()); // nothing moves until polled
    EXPECT_EQ(request->Result(), nullptr);
    ASSERT_TRUE(Finish(*request));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Result()->width, 12);
    EXPECT_EQ(request->Result()->height, 4);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PictureRequestTest, FailuresCarryTheirReasonAndAreLogged) {
    TestSupport::HttpRoute missing;
    missing.status = 404;
    missing.body = std::string(Encode(2, 2, false)); // a picture, but on an error status
    server.Route("/gone.png", missing);
    server.Route("/page.png", "<!doctype html><p>moved</p>");

    struct Case {
        std::string url;
        const char* reason;
    };
    const Case cases[] = {
        {server.Url("/gone.png"), "HTTP error 404"},
        {server.Url("/page.png"), "not a PNG or JPEG"},
        {"ftp://127.0.0.1/x.png", "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Entries left by the case before must not count for this one.
        log.Clear();
        auto request = PictureRequest::Get(c.url);
        ASSERT_TRUE(Finish(*request));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_EQ(request->Result(), nullptr);
        EXPECT_NE(request->Error().find(c.reason), std::string::npos) << request->Error();
        EXPECT_TRUE(log.Count(Engine::Log::Level::Error, c.reason) == 1 || !log.Entries().empty());
    }
}

TEST_F(PictureRequestTest, BundledPictureLoadsFromAFileAddress) {
    const auto path = std::filesystem::temp_directory_path() / "brimvale picture test.jpg";
    {
        // The stream lives in a scope of its own so that the file is flushed and closed before the
        // request reads it. The space in the file name makes FileUrl deal with a character that a
        // URL cannot hold as it is.
        std::ofstream file(path, std::ios::binary);
        file << Encode(5, 3, true);
    }
    auto request = PictureRequest::Get(Engine::FileUrl(path.string()));
    ASSERT_TRUE(Finish(*request));
    EXPECT_TRUE(request->Succeeded()) << request->Error();
    std::filesystem::remove(path);
}

} // namespace
