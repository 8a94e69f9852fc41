/*
 * Turns the command-line words into an Options value or the reason they cannot be used, and works
 * out the names of numbered pictures. ParseOptions walks the words once from left to right and
 * writes each flag's value straight into Options, with FileFlag finding the field for flags that
 * name a file and ParseNumber and FetchableAddress vetting numbers and addresses. Flags that clash
 * or need one another are checked after that walk, so their order does not matter. The first fault
 * ends the parsing, and no half-filled Options is returned.
 */
#include "app/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace App {

namespace {

// Succeeds only if the whole text is one number that fits the type: "12x" stops at the x and
// fails, as do leading spaces and, for an unsigned type, a minus sign. By then "12x" has already
// set out to 12, so a caller must not use out after false.
template <class Number> bool ParseNumber(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && ptr == end && !text.empty();
}

// A frame shorter than this makes a run of a few seconds last for hours.
constexpr double kShortestFixedDt = 1e-4;

// The addresses the game can fetch its advert configuration from.
bool FetchableAddress(const std::string& url) {
    // With no colon, find gives npos and substr takes the whole text; the test below then fails,
    // as there is no "://" either.
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) {
        // tolower is undefined for negative values other than EOF, and a plain char can be
        // negative for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return url.find("://") == scheme.size() &&
           (scheme == "http" || scheme == "https" || scheme == "file");
}

// The flags whose value is a file's path.
std::string* FileFlag(Options& options, const std::string& flag) {
    const std::pair<const char*, std::string Options::*> files[] = {
        {"--touch-script", &Options::touchScript},
        {"--screenshot", &Options::screenshot},
        {"--dump-ui", &Options::dumpUi},
        {"--trace", &Options::trace},
        {"--trace-map", &Options::traceMap},
        {"--record", &Options::record},
        {"--replay", &Options::replay},
        {"--settings", &Options::settingsPath},
    };
    for (const auto& [name, member] : files) {
        if (flag == name) {
            return &(options.*member);
        }
    }
    return nullptr;
}

} // namespace

std::string Usage() {
    return "usage: brimvale [--headless] [--no-render] [--frames N] [--fixed-dt SECONDS] [--seed "
           "N]\n"
           "                [--scene NAME] [--stats] [--touch-script FILE]\n"
           "                [--screenshot FILE] [--screenshot-every N] [--autoplay "
           "[novice|expert]]\n"
           "                [--attempts N] [--settings FILE] [--seconds S]\n"
           "                [--config-url URL] [--dump-ui FILE] [--trace FILE] [--trace-map FILE]\n"
           "                [--cut-every S] [--record FILE] [--replay FILE [--partial]]\n"
           "                [--size WxH] [--help]\n";
}

// A flag given twice keeps its last value: "--frames 5 --frames 9" leaves 9.
ParseResult ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Bound before value() moves i, so error messages still name the flag and not its value.
        const std::string& flag = arguments[i];
        // Moves i onto the value it takes, so the loop does not read that word as a flag too. At
        // the end of the words it returns false and leaves i alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        auto fail = [&](const std::string& why) { return ParseResult{std::nullopt, why}; };
        std::string text;
        if (std::string* file = FileFlag(options, flag)) {
            // The value goes straight into the option's field. An empty name is refused because an
            // empty field means the flag was not given.
            if (!value(*file) || file->empty()) {
                return fail(flag + " needs a file");
            }
        } else if (flag == "--headless") {
            options.headless = true;
        } else if (flag == "--no-render") {
            options.headless = true; // no picture: nothing to show in a window either
            options.noRender = true;
        } else if (flag == "--stats") {
            options.stats = true;
        } else if (flag == "--autoplay") {
            // Any other word after the flag is left for the next round: "--autoplay --stats" sets
            // both, while "--autoplay fast" ends in "unknown flag: fast".
            options.autoplay = true;
            // The driver's name is optional: expert when none follows.
            if (i + 1 < arguments.size() &&
                (arguments[i + 1] == "novice" || arguments[i + 1] == "expert")) {
                options.novice = arguments[++i] == "novice";
            }
        } else if (flag == "--attempts") {
            if (!value(text) || !ParseNumber(text, options.attempts) || options.attempts < 1) {
                return fail("--attempts needs a whole number of attempts, 1 or more");
            }
        } else if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--frames") {
            // -1 parses but is refused: it is the default that stands for no limit, reached by
            // leaving the flag out.
            if (!value(text) || !ParseNumber(text, options.frames) || options.frames < 0) {
                return fail("--frames needs a whole number of frames, 0 or more");
            }
        } else if (flag == "--fixed-dt") {
            // from_chars for double is there in g++ 12; clang's libstdc++ use is the same.
            if (!value(text) || !ParseNumber(text, options.fixedDt) ||
                !std::isfinite(options.fixedDt) || options.fixedDt < kShortestFixedDt ||
                options.fixedDt > 1.0) {
                return fail("--fixed-dt needs seconds per frame, from 0.0001 to 1");
            }
        } else if (flag == "--seed") {
            // The 32-bit unsigned type sets the range: "-1" and "4294967296" both fail to parse.
            if (!value(text) || !ParseNumber(text, options.seed)) {
                return fail("--seed needs a whole number from 0 to 4294967295");
            }
            // Tells a given seed of 0 from no seed at all.
            options.seedGiven = true;
        } else if (flag == "--scene") {
            if (!value(options.scene) || options.scene.empty()) {
                return fail("--scene needs a scene name");
            }
        } else if (flag == "--screenshot-every") {
            if (!value(text) || !ParseNumber(text, options.screenshotEvery) ||
                options.screenshotEvery < 1) {
                return fail("--screenshot-every needs a whole number of frames, 1 or more");
            }
        } else if (flag == "--seconds") {
            // from_chars accepts "inf" and "nan". Neither is below 0, so without isfinite both
            // would pass the range test.
            if (!value(text) || !ParseNumber(text, options.seconds) ||
                !std::isfinite(options.seconds) || options.seconds < 0.0) {
                return fail("--seconds needs seconds of game time, 0 or more");
            }
        } else if (flag == "--cut-every") {
            if (!value(text) || !ParseNumber(text, options.cutEvery) ||
                !std::isfinite(options.cutEvery) || options.cutEvery <= 0.0) {
                return fail("--cut-every needs seconds between test holes, above 0");
            }
        } else if (flag == "--config-url") {
            if (!value(options.configUrl) || !FetchableAddress(options.configUrl)) {
                return fail("--config-url needs an http://, https:// or file:// address");
            }
        } else if (flag == "--partial") {
            options.partial = true;
        } else if (flag == "--size") {
            // A missing value is treated like a text without an x. "1080x2400" splits at 4 into
            // 1080 and 2400; "1080x" fails on the empty height, and "1x2x3" because "2x3" is not
            // one number.
            const std::size_t x = value(text) ? text.find('x') : std::string::npos;
            if (x == std::string::npos || !ParseNumber(text.substr(0, x), options.width) ||
                !ParseNumber(text.substr(x + 1), options.height) || options.width < 1 ||
                options.height < 1 || options.width > 4096 || options.height > 4096) {
                return fail("--size needs the headless picture's width and height in pixels, "
                            "1 to 4096 each, as WxH");
            }
        } else {
            return fail("unknown flag: " + flag);
        }
    }
    if (options.noRender && !options.screenshot.empty()) {
        return {std::nullopt, "--no-render draws no picture for --screenshot"};
    }
    // A width above 0 can only come from --size, which refuses anything below 1.
    if (options.width > 0 && !options.headless) {
        return {std::nullopt, "--size sets a headless run's picture; a window takes the user's"};
    }
    if (options.screenshotEvery > 0 && options.screenshot.empty()) {
        return {std::nullopt, "--screenshot-every needs --screenshot FILE to name the pictures"};
    }
    if (options.partial && options.replay.empty()) {
        return {std::nullopt, "--partial plays a recording cut short: it needs --replay FILE"};
    }
    // These would compete with what the recording holds. Flags that only end or observe the run,
    // such as --frames, --seconds and --screenshot, stay allowed.
    if (!options.replay.empty() &&
        (options.seedGiven || !options.scene.empty() || options.fixedDt > 0.0 ||
         !options.touchScript.empty() || options.autoplay || options.cutEvery > 0.0 ||
         !options.configUrl.empty())) {
        return {std::nullopt, "--replay takes the seed, scene, frame lengths, input and "
                              "configuration from the recording"};
    }
    return {options, ""};
}

std::string FramePicturePath(const std::string& screenshot, std::int64_t frame) {
    char number[32];
    // Six digits at least, padded with zeros so that names sort in frame order; frame 1234567
    // simply gets seven. The cast matches %lld where int64_t is a plain long.
    std::snprintf(number, sizeof number, "_%06lld", static_cast<long long>(frame));
    const size_t slash = screenshot.find_last_of('/');
    const size_t dot = screenshot.find_last_of('.');
    // A dot before the last slash belongs to a folder: "runs.v2/shot" has its dot at 4 and its
    // slash at 7, so the number goes at the very end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return screenshot + number;
    }
    return screenshot.substr(0, dot) + number + screenshot.substr(dot);
}

bool AsksForPictures(const Options& options) {
    return !options.noRender && (!options.headless || !options.screenshot.empty());
}

} // namespace App
