#pragma once
// A recorded run as text, one record a line, so a player can attach it to a report and a
// developer can read it:
//
//   brimvale-replay 2                    the format's version
//   build <id>                           the build that recorded it; another build refuses it
//   seed <n>                             the shared random generator's seed
//   scene <name>                         the first scene
//   cut-every <seconds>                  the Drive sandbox's test holes (0: by key)
//   config-url <address>                 the advert configuration's address (empty: bundled)
//   settings <hex bytes> | settings none the settings store's file as the run found it
//   frame <seconds> <width> <height>     a frame: its length and the screen's size
//   touch <finger> <phase> <x> <y>       the frame's touches, in the order the game saw them
//   key space | key escape               keys that went down in the frame
//   quit                                 the window was asked to close
//   ad <n> <kind> <result>               what the ad network told the game in the frame, in
//                                        order: advert n (the run's n-th, from 1) of kind
//                                        interstitial, rewarded or banner, and one of
//                                          loaded | opening | closed
//                                          failed-to-load <code> <message>
//                                          failed-to-show <code> <message>
//                                          reward <amount> <type>
//                                          is-loaded yes|no   (its answer when asked)
//   end <frames>                         the last line: the number of frames above
//
// Seconds, positions and amounts are hexadecimal floats, so they read back to the same bits.
// Text fields escape '%' and control bytes as %XX, and an advert's texts their spaces too.

#include "platform/ads/ad_result.h"
#include "platform/input/input_frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Replay {

inline constexpr int kFormatVersion = 2;

struct Header {
    std::string build;
    std::uint32_t seed = 0;
    std::string scene;
    double cutEvery = 0.0;
    std::string configUrl;
    std::optional<std::string> settings; // the file's bytes; none when there was no file
};

struct Frame {
    double length = 0.0;
    InputFrame input;
    std::vector<Ads::AdResult> adverts; // after the input: the network answers within the frame
};

struct Recording {
    Header header;
    std::vector<Frame> frames;
};

// The build this program is: the commit it was configured from.
const std::string& BuildVersion();

std::string FormatHeader(const Header& header);
std::string FormatFrame(const Frame& frame);
std::string FormatAdvert(const Ads::AdResult& result);
std::string FormatEnd(std::int64_t frames);
std::string Format(const Recording& recording);

struct ReadResult {
    std::optional<Recording> recording;
    std::string error;   // set when recording is empty: what is wrong and on which line
    std::string warning; // set when a cut-short recording was taken as far as it goes
};

// Refuses another format version, a recording from a build other than `build`, a file cut
// short and anything that is not a recording. With `cutShort` a recording cut short after its
// header (the run stopped without closing it, as a crash does) is taken up to its last whole
// line, with a warning; damage is still refused.
ReadResult Read(std::string_view text, std::string_view build, bool cutShort = false);
ReadResult ReadFile(const std::string& path, std::string_view build, bool cutShort = false);

} // namespace Engine::Replay
