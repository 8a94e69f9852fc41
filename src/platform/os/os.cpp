/*
 * Opens addresses and shares texts for the game, and remembers a request to stop. An address runs
 * through length, character, scheme and then host or store checks in Checked, and the helpers
 * answer with an empty string or the reason for refusal. Only the address Checked returns reaches
 * the opener; a refused one goes to the log through Printable. A replaceable function stands
 * before each system call and wins over the default when set. The signal handler and StopRequested
 * share one flag, which is live once StopOnTerminationSignals has installed the handler.
 */
#include "platform/os/os.h"

#include "platform/core/address.h"
#include "platform/core/log.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace Engine::Os {
namespace {

// Longer addresses are not something the game's settings or configuration hold.
constexpr std::size_t MaxUrlLength = 4096;
// How much of a refused address goes into the log.
constexpr std::size_t MaxLoggedLength = 200;

UrlOpener s_opener;
ShareHandler s_shareHandler;
// The handler can interrupt the main thread between any two instructions; volatile sig_atomic_t is
// a type the language lets a handler write and normal code read. Nothing here sets it back to 0,
// so a stop request stays.
volatile std::sig_atomic_t s_stopSignalled = 0;

// Only stores a flag, because logging, allocating or taking a lock inside a signal handler could
// deadlock or corrupt the code it interrupted.
extern "C" void OnStopSignal(int) {
    s_stopSignalled = 1;
}

// The cast matters: isxdigit takes an unsigned char value or EOF, and a plain char above 0x7f can
// be negative, which is undefined behaviour. IsAlnum casts for the same reason.
bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// RFC 3986 unreserved and reserved characters; '%' is checked on its own.
bool IsUriCharacter(char c) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    return IsAlnum(c) || allowed.find(c) != std::string_view::npos;
}

// Makes text from outside fit for one log line: bytes outside printable ASCII become \xHH, so a
// newline is written as \x0A and cannot break the line. The cut counts input bytes, so 200 escaped
// bytes print as 800 characters.
std::string Printable(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : text.substr(0, MaxLoggedLength)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    if (text.size() > MaxLoggedLength) {
        out += "...";
    }
    return out;
}

// Empty when the characters are fine, else the reason.
std::string CheckCharacters(const std::string& url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return "address contains a space or control character";
        }
        if (byte >= 0x80) {
            return "address contains a non-ASCII character";
        }
        if (c == '%') {
            // Both digits must lie inside the string: "%4" alone fails since 0 + 2 >= 2, while
            // "%41" passes since 2 < 3. The length test comes first so the digit tests never read
            // past the end.
            if (i + 2 >= url.size() || !IsHexDigit(url[i + 1]) || !IsHexDigit(url[i + 2])) {
                return "address has a malformed percent escape";
            }
            continue;
        }
        if (!IsUriCharacter(c)) {
            return std::string("address contains the character '") + c + "'";
        }
    }
    return {};
}

// Takes the host and optional port, without path or query. An IPv6 host is checked by its
// characters only, not parsed as an address.
std::string CheckHost(const std::string& authority) {
    if (authority.empty()) {
        return "address has no host";
    }
    if (authority.find('@') != std::string::npos) {
        // "https://store.example@elsewhere" shows one site and opens another.
        return "address has a user part";
    }
    std::string port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) {
            return "address has a malformed IPv6 host";
        }
        for (std::size_t i = 1; i < close; ++i) {
            const char c = authority[i];
            if (!IsHexDigit(c) && c != ':' && c != '.') {
                return "address has a malformed IPv6 host";
            }
        }
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return "address has a malformed host";
            }
            port = after.substr(1);
            if (port.empty()) {
                return "address has an empty port";
            }
        }
    } else {
        // With no colon the position is npos and substr takes the whole text. With two, as in
        // "a:1:2", the port becomes "1:2" and fails the digit test below.
        const std::size_t colon = authority.find(':');
        const std::string host = authority.substr(0, colon);
        if (host.empty()) {
            return "address has no host";
        }
        if (!std::all_of(host.begin(), host.end(),
                         [](char c) { return IsAlnum(c) || c == '-' || c == '.'; })) {
            return "address has a malformed host";
        }
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return "address has an empty port";
            }
        }
    }
    if (!port.empty()) {
        const bool digits =
            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The order guards std::stol, which throws on text without digits or on a value too large:
        // it runs only on one to five digits, so 65536 reaches the range test and is refused
        // there.
        if (!digits || port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535) {
            return "address has a malformed port";
        }
    }
    return {};
}

// "details?id=com.example.game" or "search?q=...": the Play Store's own forms.
std::string CheckMarket(const std::string& rest, std::string& mapped) {
    const std::size_t question = rest.find('?');
    const std::string action = rest.substr(0, question);
    if (action != "details" && action != "search") {
        return "market address is neither details nor search";
    }
    // The query ends at a '#'. A '#' before the '?' would have become part of the action and been
    // refused above, so the count cannot come out negative; with no '#' the huge count lets substr
    // run to the end.
    const std::string query = question == std::string::npos
                                  ? ""
                                  : rest.substr(question + 1, rest.find('#') - question - 1);
    if (action == "details") {
        std::string id;
        std::size_t start = 0;
        // Walks the pairs between '&' signs and takes the first that begins with "id=". For
        // "hl=en&id=com.a" the second pair starts at 6 and gives "com.a". When none matches, start
        // becomes size + 1 and the loop ends.
        while (start <= query.size()) {
            const std::size_t end = std::min(query.find('&', start), query.size());
            const std::string pair = query.substr(start, end - start);
            if (pair.rfind("id=", 0) == 0) {
                id = pair.substr(3);
                break;
            }
            start = end + 1;
        }
        if (id.empty() || !std::all_of(id.begin(), id.end(),
                                       [](char c) { return IsAlnum(c) || c == '.' || c == '_'; })) {
            return "market address has no valid package id";
        }
    } else if (query.empty()) {
        return "market search has no query";
    }
#if defined(__ANDROID__)
    mapped = "market://" + rest;
#else
    // No store application on desktop: its web page shows the same listing.
    mapped = (action == "details" ? "https://play.google.com/store/apps/details?"
                                  : "https://play.google.com/store/search?") +
             query;
#endif
    return {};
}

// The address to hand to the opener, or nothing with `reason` set.
std::optional<std::string> Checked(const std::string& url, std::string& reason) {
    if (url.empty()) {
        reason = "empty address";
        return std::nullopt;
    }
    if (url.size() > MaxUrlLength) {
        reason = "address longer than " + std::to_string(MaxUrlLength) + " characters";
        return std::nullopt;
    }
    reason = CheckCharacters(url);
    if (!reason.empty()) {
        return std::nullopt;
    }
    reason = CheckScheme(url, {"http", "https", "market"});
    if (!reason.empty()) {
        return std::nullopt;
    }
    const std::size_t colon = url.find(':');
    const std::string scheme = SchemeOf(url);
    // For "http:" colon + 1 equals the length, which compare accepts, so it finds no "//" instead
    // of throwing.
    if (url.compare(colon + 1, 2, "//") != 0) {
        reason = "address has no host";
        return std::nullopt;
    }
    const std::string rest = url.substr(colon + 3);
    if (scheme == "market") {
        std::string mapped;
        reason = CheckMarket(rest, mapped);
        if (!reason.empty()) {
            return std::nullopt;
        }
        return mapped;
    }
    reason = CheckHost(rest.substr(0, rest.find_first_of("/?#")));
    if (!reason.empty()) {
        return std::nullopt;
    }
    return url;
}

#if defined(__linux__) && !defined(__ANDROID__)
// SDL starts xdg-open in a child and reports success whether or not the child found it.
bool DesktopOpenerExists() {
    const char* path = std::getenv("PATH");
    // An unset PATH counts as empty and gives false. Empty entries, which a shell would read as
    // the current folder, are skipped.
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (!folder.empty() && access((folder + "/xdg-open").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}
#else
bool DesktopOpenerExists() {
    return true;
}
#endif

bool SystemOpen(const std::string& url) {
    if (!DesktopOpenerExists()) {
        Log::Error("OpenUrl: this system has no program to open addresses (xdg-open)");
        return false;
    }
    // SDL starts the desktop's opener (xdg-open) with the address as one argument, no shell.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Error(std::string("OpenUrl: SDL_OpenURL failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

// No share sheet is reachable through SDL, on desktop or Android; the clipboard is.
bool ClipboardShare(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        Log::Error("Share: the clipboard needs the SDL video subsystem; nothing was shared");
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Error(std::string("Share: could not copy to the clipboard: ") + SDL_GetError());
        return false;
    }
    Log::Info("Share: text copied to the clipboard");
    return true;
}

} // namespace

// The opener gets the checked address, which can differ from url for a market address. The refused
// text is escaped before logging; the accepted one has passed the character check and is logged as
// it is.
bool OpenUrl(const std::string& url) {
    std::string reason;
    const std::optional<std::string> address = Checked(url, reason);
    if (!address) {
        Log::Error("OpenUrl: refused \"" + Printable(url) + "\": " + reason);
        return false;
    }
    const bool opened = s_opener ? s_opener(*address) : SystemOpen(*address);
    if (!opened) {
        Log::Error("OpenUrl: could not open " + *address);
        return false;
    }
    Log::Info("OpenUrl: opened " + *address);
    return true;
}

bool Share(const std::string& text) {
    return s_shareHandler ? s_shareHandler(text) : ClipboardShare(text);
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    return std::exchange(s_opener, std::move(opener));
}

ShareHandler SetShareHandler(ShareHandler handler) {
    return std::exchange(s_shareHandler, std::move(handler));
}

void StopOnTerminationSignals() {
    // The struct keyword is needed because sigaction also names the function; the braces zero the
    // remaining fields.
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a second signal finds the default again: it ends the process
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() {
    return s_stopSignalled != 0;
}

} // namespace Engine::Os
