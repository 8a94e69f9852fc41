#pragma once
// HTTP GET for the game's outside world: the advert configuration document and the advert
// pictures. Transfers run inside libcurl's multi interface and move forward only inside
// Http::Poll(), which the app loop calls once per frame on the main thread. So no thread of ours
// runs, and every request finishes on the main thread; a routine waits for one with
// `Engine::WaitUntil done([request] { return request->IsDone(); }); co_await done;`.
//
// Addresses: http and https (TLS peer and host verification on), and file for the bundled
// offline document. Redirects are followed to http and https only. Every request ends: a
// server that never answers runs into the timeout and fails.

#include <cstddef>
#include <memory>
#include <string>

namespace Engine {

class Http;

class WebRequest {
public:
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Same as Http::Get.
    static std::shared_ptr<WebRequest> Get(const std::string& url, double timeoutSeconds = 10.0);

    // True once the request has ended, in success or failure. Never goes back to false.
    bool IsDone() const { return m_done; }
    // Done, transferred in full, and for http/https answered with a 2xx status.
    bool Succeeded() const { return m_succeeded; }
    // Why the request failed (empty while running or after success): curl's text, or
    // "HTTP error <status>" for a non-2xx answer.
    const std::string& Error() const { return m_error; }
    // The final HTTP status after redirects; 0 before an answer and for file addresses.
    long StatusCode() const { return m_status; }
    // The response bytes as received (binary safe). A failed request keeps what arrived,
    // e.g. the text of an error page.
    const std::string& Body() const { return m_body; }
    const std::string& Url() const { return m_url; }

private:
    friend class Http;
    friend struct HttpDetail; // the curl side, in http.cpp
    struct Transfer;

    explicit WebRequest(std::string url);
    void Fail(std::string error);

    std::string m_url;
    std::string m_body;
    std::string m_error;
    long m_status = 0;
    bool m_done = false;
    bool m_succeeded = false;
    std::unique_ptr<Transfer> m_transfer; // curl state while in flight
};

class Http {
public:
    // A response above this size fails, so a wrong or hostile address cannot exhaust memory.
    static constexpr std::size_t MaxBodyBytes = 16u * 1024u * 1024u;
    static constexpr double DefaultTimeoutSeconds = 10.0;

    // Starts a GET; returns at once. `timeoutSeconds` bounds the whole request, connecting
    // included; a value that is not positive and finite falls back to the default. An address
    // that cannot be requested (scheme other than http, https or file, spaces or control
    // characters) gives a request that is already done and failed, with the reason logged.
    static std::shared_ptr<WebRequest> Get(const std::string& url,
                                           double timeoutSeconds = DefaultTimeoutSeconds);

    // Moves every transfer forward without blocking and finishes those that ended.
    static void Poll();

    // Requests started and not yet finished by Poll.
    static std::size_t PendingCount();
};

// "file://" address of a local path, made absolute and percent-encoded, for Http::Get.
// An empty path gives an empty string (logged as an error).
std::string FileUrl(const std::string& path);

} // namespace Engine
