#pragma once
// What the game asks of the operating system: open an address in the browser or the
// application store, and share a text.
//
// Addresses come from settings and from the remote advert configuration, so they are treated
// as untrusted: only http, https and market addresses of a strict form open, and never through
// a shell. Everything runs on the main thread.

#include <functional>
#include <string>

namespace Engine::Os {

// Opens an address. Accepted: "http://host..." and "https://host..." (a host is required; no
// user part, spaces, control or non-ASCII characters), and "market://details?id=<package>" or
// "market://search?q=...". On desktop a market address opens its Play Store web page. Anything
// else is refused with an error in the log. True when the opener took the address.
bool OpenUrl(const std::string& url);

// Shares a text. On desktop there is no share sheet: the text goes to the clipboard (needs the
// SDL video subsystem) and "Share: text copied to the clipboard" is logged, so the caller can
// tell the player. True when the text was handed over.
bool Share(const std::string& text);

// SIGTERM and SIGINT ask the game to stop as closing its window does (the loop ends, the scene
// unloads and progress is saved); a second one ends the process at once. Headless runs have no
// window to close, so this is their only polite stop.
void StopOnTerminationSignals();
bool StopRequested();

// Receives an address that passed the checks (market already mapped on desktop); true when it
// opened. The default calls SDL_OpenURL.
using UrlOpener = std::function<bool(const std::string& url)>;
// Receives the text to share; true when shared. The default uses the clipboard.
using ShareHandler = std::function<bool(const std::string& text)>;

// Replace the system side, so tests record calls and no browser opens. An empty function
// restores the default. Each returns the one it replaced.
UrlOpener SetUrlOpener(UrlOpener opener);
ShareHandler SetShareHandler(ShareHandler handler);

} // namespace Engine::Os
