#pragma once
// Pictures fetched over HTTP (or from a file address) and decoded for display: the in-house
// advert pictures. The transfer is an ordinary WebRequest, polled once per frame; the picture is
// decoded on the main thread the first time IsDone() sees the transfer ended, so a routine waits
// for one with `Engine::WaitUntil done([request] { return request->IsDone(); }); co_await done;`.
//
// Accepted: PNG and JPEG, at most MaxBytes of file and MaxSide pixels a side. The size is read
// from the file's header before decoding, so a small file that claims a huge picture is refused
// without the memory ever being taken. Anything else, an HTML error page included, fails.

#include "platform/net/http.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A decoded picture: 8-bit red, green, blue, alpha per pixel, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

namespace Pictures {
inline constexpr std::size_t MaxBytes = 8u * 1024u * 1024u;
inline constexpr int MaxSide = 4096;

// Decodes PNG or JPEG bytes. Nothing, with the reason in `error` when given, for other data,
// damaged data, or a picture above the caps. Never logs; callers say what failed.
std::shared_ptr<const Picture> Decode(std::string_view bytes, std::string* error = nullptr);
} // namespace Pictures

class PictureRequest {
public:
    // Starts the download at once; same addresses and timeout rules as Http::Get.
    static std::shared_ptr<PictureRequest> Get(const std::string& url,
                                               double timeoutSeconds = Http::DefaultTimeoutSeconds);

    // True once the transfer ended and its body was decoded (or found not to be a picture).
    bool IsDone() const;
    // Done, downloaded, and decoded.
    bool Succeeded() const;
    // Why it failed: the transfer's error, or what was wrong with the picture.
    const std::string& Error() const;
    // The picture after success, else nullptr.
    const std::shared_ptr<const Picture>& Result() const;
    const std::string& Url() const;

    explicit PictureRequest(std::shared_ptr<WebRequest> transfer);

private:
    void Settle() const;

    std::shared_ptr<WebRequest> m_transfer;
    // Filled by the first look after the transfer ended.
    mutable bool m_settled = false;
    mutable std::string m_error;
    mutable std::shared_ptr<const Picture> m_picture;
};

} // namespace Engine
