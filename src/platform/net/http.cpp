/*
 * Http::Get starts requests, libcurl's multi handle carries them and Http::Poll ends them. Get
 * checks the address, prepares an easy handle and puts the request on the client's in-flight list;
 * if a step fails, the caller gets a request that is already done. During Poll, OnBodyBytes
 * appends arriving bytes to the body, and each finished transfer is matched to its request by
 * handle and settled by Finish. Requests still listed when the client is destroyed are ended by
 * Detach. The shared client has no lock, so these calls belong on one thread.
 */
#include "platform/net/http.h"

#include "platform/core/address.h"
#include "platform/core/log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <curl/curl.h>
#include <filesystem>
#include <vector>

namespace Engine {

// Owns one easy handle and the state its callbacks need. The destructor only frees the handle, so
// one that was added to the multi handle must be removed from it first, as Finish and Detach do.
struct WebRequest::Transfer {
    CURL* easy = nullptr;
    bool tooLarge = false;
    bool httpScheme = false; // http or https: a non-2xx status is a failure
    // curl keeps a pointer to this buffer, so it must live as long as the handle. If it is still
    // empty after a failure, Finish uses curl's general text for the result code.
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

namespace {

// Longest wait a caller can ask for; beyond it a value is surely a unit mistake.
constexpr double MaxTimeoutSeconds = 24.0 * 60.0 * 60.0;
constexpr long MaxRedirects = 5;

// The one multi handle and the requests it is moving. Requests stay alive here until they end,
// even when the caller has dropped its pointer, so curl never writes into freed memory.
struct Client {
    // Stays null when either initialisation step fails; Get then returns failed requests and Poll
    // does nothing.
    CURLM* multi = nullptr;
    bool globalReady = false;
    std::vector<std::shared_ptr<WebRequest>> inFlight;

    Client() {
        globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (globalReady) {
            multi = curl_multi_init();
        }
    }
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
};

// The client is built on first use, which is also when libcurl is initialised, and destroyed at
// program exit.
Client& TheClient() {
    static Client client;
    return client;
}

bool HasSpaceOrControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would compare as negative and count as control
        // characters; the cast prevents that.
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

// Zero, negative, NaN and infinite values all become the default, so infinity does not mean the
// longest wait. A finite 100000 s is cut to 86400 s.
double CheckedTimeout(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        Log::Error("Http: timeout " + std::to_string(seconds) +
                   " s is not a positive time; using " +
                   std::to_string(Http::DefaultTimeoutSeconds) + " s");
        return Http::DefaultTimeoutSeconds;
    }
    return std::min(seconds, MaxTimeoutSeconds);
}

} // namespace

// The curl side of a request: what libcurl calls back into, and how a transfer ends.
struct HttpDetail {
    // Write callback: the body sink with its size cap. Returning less than given makes curl
    // stop the transfer with a write error, which Finish reports as too large.
    static std::size_t OnBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        const std::size_t bytes = size * count;
        // Subtracting from the cap avoids an overflowing sum, and cannot wrap because the body
        // never grows past the cap. With 16777000 bytes held, 216 more are accepted and 217 stop
        // the transfer.
        if (bytes > Http::MaxBodyBytes - request->m_body.size()) {
            request->m_transfer->tooLarge = true;
            return 0;
        }
        request->m_body.append(data, bytes);
        return bytes;
    }

    // Settles a request whose transfer curl reports as over. The status is stored before the
    // outcome is chosen, so a failed request keeps it too. Size comes first, because the stop made
    // by OnBodyBytes would otherwise show as a plain write error; the status is judged only after
    // a complete transfer.
    static void Finish(WebRequest& request, CURLcode result) {
        WebRequest::Transfer& transfer = *request.m_transfer;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        request.m_status = status;
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            request.Fail("response larger than " + std::to_string(Http::MaxBodyBytes) + " bytes");
        } else if (result != CURLE_OK) {
            request.Fail(transfer.errorText[0] != '\0' ? std::string(transfer.errorText)
                                                       : std::string(curl_easy_strerror(result)));
        } else if (transfer.httpScheme && (status < 200 || status > 299)) {
            request.Fail("HTTP error " + std::to_string(status));
        } else {
            request.m_done = true;
            request.m_succeeded = true;
        }
        // The handle leaves the multi handle before reset frees it, the order libcurl asks for.
        curl_multi_remove_handle(TheClient().multi, transfer.easy);
        request.m_transfer.reset();
    }

    static CURL* Easy(const WebRequest& request) { return request.m_transfer->easy; }

    // Takes the multi handle as an argument because it runs while the client is being destroyed. A
    // caller that still holds the request then sees it done and failed instead of running forever.
    static void Detach(CURLM* multi, WebRequest& request) {
        if (request.m_transfer && request.m_transfer->easy != nullptr) {
            curl_multi_remove_handle(multi, request.m_transfer->easy);
        }
        if (!request.m_done) {
            request.Fail("request abandoned at shutdown");
        }
        request.m_transfer.reset();
    }
};

namespace {

// Teardown goes from the inside out: the easy handles are removed and freed, then the multi
// handle, then libcurl's global state.
Client::~Client() {
    for (const std::shared_ptr<WebRequest>& request : inFlight) {
        HttpDetail::Detach(multi, *request);
    }
    inFlight.clear();
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
    }
    if (globalReady) {
        curl_global_cleanup();
    }
}

} // namespace

WebRequest::WebRequest(std::string url) : m_url(std::move(url)) {}

// Defined here because destroying the unique_ptr needs the complete Transfer type, which the
// header only declares.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, double timeoutSeconds) {
    return Http::Get(url, timeoutSeconds);
}

// Ends the request as failed and logs the reason, so callers need not log it again. Body and
// status keep what they had.
void WebRequest::Fail(std::string error) {
    m_done = true;
    m_succeeded = false;
    m_error = std::move(error);
    Log::Error("Http: GET " + Log::Printable(m_url) + " failed: " + m_error);
}

std::shared_ptr<WebRequest> Http::Get(const std::string& url, double timeoutSeconds) {
    // Plain new is used because make_shared cannot reach the private constructor.
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    const std::string refused = CheckScheme(url, {"http", "https", "file"});
    if (!refused.empty()) {
        request->Fail(refused);
        return request;
    }
    const std::string scheme = SchemeOf(url);
    if (HasSpaceOrControl(url)) {
        request->Fail("address contains a space or control character");
        return request;
    }
    const double timeout = CheckedTimeout(timeoutSeconds);

    Client& client = TheClient();
    if (client.multi == nullptr) {
        request->Fail("libcurl could not be initialised");
        return request;
    }
    auto transfer = std::make_unique<WebRequest::Transfer>();
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr) {
        request->Fail("libcurl could not create a transfer");
        return request;
    }
    transfer->httpScheme = scheme != "file";
    CURL* easy = transfer->easy;
    // At least 1 ms, since curl takes a total timeout of 0 as no limit: 0.0001 s would round to 0
    // and never expire.
    const long timeoutMs = std::max(1L, static_cast<long>(std::lround(timeout * 1000.0)));

    bool set = true;
    // Remembers whether any option failed, so one test after the whole list is enough.
    auto opt = [&set](CURLcode code) { set = set && code == CURLE_OK; };
    opt(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    opt(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file"));
    // file is left out here, so an answer from the web cannot redirect a request to a local file.
    opt(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    opt(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    opt(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects));
    opt(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    opt(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    opt(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs));
    opt(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs));
    // Signals would reach the whole game; curl's resolver needs none when this is set.
    opt(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    opt(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodyBytes)));
    // Any encoding curl can decode; the size cap applies to the decoded bytes.
    opt(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
    opt(curl_easy_setopt(easy, CURLOPT_USERAGENT, "Brimvale"));
    opt(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText));
    opt(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpDetail::OnBodyBytes));
    opt(curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get()));
    if (!set) {
        request->Fail("libcurl refused the transfer options");
        return request;
    }
    if (curl_multi_add_handle(client.multi, easy) != CURLM_OK) {
        request->Fail("libcurl could not start the transfer");
        return request;
    }
    // Handing the transfer over after the add is early enough: OnBodyBytes, which reads
    // m_transfer, runs only inside curl_multi_perform.
    request->m_transfer = std::move(transfer);
    client.inFlight.push_back(request);
    return request;
}

void Http::Poll() {
    Client& client = TheClient();
    if (client.multi == nullptr || client.inFlight.empty()) {
        return;
    }
    int running = 0;
    // When this call fails, the requests stay in flight and the next Poll tries them again.
    const CURLMcode performed = curl_multi_perform(client.multi, &running);
    if (performed != CURLM_OK) {
        Log::Error(std::string("Http: curl_multi_perform failed: ") +
                   curl_multi_strerror(performed));
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(client.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The message dies with its handle: copy what is needed first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        auto found = std::find_if(client.inFlight.begin(), client.inFlight.end(),
                                  [easy](const std::shared_ptr<WebRequest>& request) {
                                      return HttpDetail::Easy(*request) == easy;
                                  });
        if (found == client.inFlight.end()) {
            curl_multi_remove_handle(client.multi, easy);
            continue;
        }
        // The list may hold the last reference, so a copy keeps the request alive past the erase
        // and through Finish.
        std::shared_ptr<WebRequest> request = *found;
        client.inFlight.erase(found);
        HttpDetail::Finish(*request, result);
    }
}

std::size_t Http::PendingCount() {
    return TheClient().inFlight.size();
}

std::string FileUrl(const std::string& path) {
    if (path.empty()) {
        Log::Error("FileUrl: empty path");
        return {};
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::string full = error ? path : absolute.generic_string();

    static const char* digits = "0123456789ABCDEF";
    std::string url = "file://";
    if (full.front() != '/') {
        url.push_back('/'); // "C:/x" becomes file:///C:/x
    }
    // Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. A space, 0x20,
    // is written as %20 from its high and low four bits; slashes stay, to keep the path's parts
    // apart.
    for (const char c : full) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(digits[byte >> 4]);
            url.push_back(digits[byte & 0xf]);
        }
    }
    return url;
}

} // namespace Engine
