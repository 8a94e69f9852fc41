#pragma once
// Command-line flags of the game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App {

struct Options {
    bool headless = false; // no window: EGL surfaceless rendering, dummy audio
    bool noRender = false; // headless, and frames are culled but never drawn
    int width = 0;         // headless: the picture's size in pixels; 0 keeps the phone shape
    int height = 0;
    std::int64_t frames = -1; // quit after this many frames; -1 runs until closed
    double fixedDt = 0.0;     // seconds added per frame; 0 uses the real clock
    std::uint32_t seed = 0;   // the shared random generator's seed
    bool seedGiven = false;   // without one the seed comes from the clock
    std::string scene;        // start here instead of the first scene
    bool stats = false;       // print one JSON line at exit
    std::string touchScript;  // scripted touches instead of the mouse and fingers
    std::string screenshot;   // write a PNG of the last frame
    // With screenshot: also every this many frames, as FILE with "_<frame>" before its extension
    // (shot.png -> shot_000120.png); 0: only the last frame.
    std::int64_t screenshotEvery = 0;
    bool autoplay = false;    // steer by synthetic touches
    bool novice = false;      // ... as a new player would (--autoplay novice), not the expert
    int attempts = 0;         // with --autoplay: quit once this many attempts are decided
    std::string settingsPath; // the settings store; empty uses the per-user path
    double seconds = -1.0;    // quit after this much game time; -1: no limit
    std::string configUrl;    // the advert configuration's address instead of the bundled one
    std::string dumpUi;       // at exit, every active UI object as JSON
    std::string trace;        // a CSV row per physics step of a level: cars' positions
    std::string traceMap;     // a PNG map of the first attempt: the plane, pits, paths, ends
    double cutEvery = 0.0;    // the Drive sandbox cuts a test hole this often (s); 0: space key
    std::string record;       // write the run to this recording
    std::string replay;       // play this recording instead of the clock and live input
    bool partial = false;     // --replay a recording cut short (a crash) as far as it goes
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // set when options is empty
};

ParseResult ParseOptions(const std::vector<std::string>& arguments);
// Where frame `frame` of a --screenshot-every run is written.
std::string FramePicturePath(const std::string& screenshot, std::int64_t frame);

// Whether frames are drawn: a window shows them, a headless run draws only for --screenshot.
bool AsksForPictures(const Options& options);
std::string Usage();

} // namespace App
