/*
 * Turns a recording into lines of text and back. The Format functions write the header, then each
 * frame with its input and adverts, then an end line with the frame count; Reader accepts those
 * lines in that order only and stops at the first thing wrong. Both halves share the name tables
 * and the escaping, so a change to a line's shape has to be made on both sides. A missing end is
 * an error unless the caller allows a cut recording, in which case the frames read so far come
 * back with a warning.
 */
#include "platform/replay/replay_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

namespace Engine::Replay {

namespace {

constexpr std::string_view kMagic = "brimvale-replay";
// Longer than any real frame; a bigger one is damage, not a pause.
constexpr double kLongestFrame = 3600.0;
// Inclusive: ReadFrame takes 65536 and refuses 65537, and its message spells the number out too.
constexpr int kLargestScreen = 1 << 16;

// %a prints a finite double as hexadecimal digits and a power of two, so ParseHexFloat gets the
// very same value back, with no decimal rounding. For example, 0.5 can come out as 0x1p-1. An
// infinity prints without the 0x and is refused on reading.
std::string Hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Keeps a text on one line. Spaces stay as they are, which suits the header's values because they
// run to the end of their line; Field escapes them where more fields may follow. Bytes from 0x80
// up pass through, so UTF-8 survives.
std::string Escaped(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The percent sign itself must be escaped, or a text that holds "%41" would come back as
        // "A".
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            // A newline is byte 0x0a: the high half gives 0 and the low half A, so it becomes %0A.
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Takes both cases, since Escaped writes capitals and the settings are written in small letters.
// -1 marks any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes Escaped and Field alike, as %20 is decoded like any other byte. A broken escape gives no
// text at all rather than part of one.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there. In "a%4" the sign is at 1 and 1 + 2 reaches the size 3, so it
        // fails; in "a%41" 3 is below 4 and the result is "aA".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // The loop's own step adds the third character of the escape.
        i += 2;
    }
    return out;
}

// Reads what Hex wrote. from_chars knows no 0x prefix in its hex format, so the sign and the
// prefix are taken off first and the sign is put back at the end: "-0x1.8p+1" is parsed as 1.8p+1,
// which is 3, and returned as -3.
std::optional<double> ParseHexFloat(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() < 3 || text.substr(0, 2) != "0x") {
        return std::nullopt;
    }
    text.remove_prefix(2);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
    // The number must fill the whole text and be finite; callers can then compare ranges without
    // thinking of NaN.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Strict: no spaces, no plus sign and nothing after the digits. A number too large for Int gives
// no value instead of wrapping, so 4294967296 fails as a 32-bit seed.
template <class Int> std::optional<Int> ParseInt(std::string_view text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Splits at every single space and keeps empty fields. An advert's empty message leaves a space at
// the line's end, and its empty field must still count. An empty line gives one empty field, so
// front() is valid on every result. The fields are views into the line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t space = line.find(' ', start);
        const size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(start, end - start));
        // When no space is left, end is the line's size and this steps past it, which ends the
        // loop.
        start = end + 1;
    }
    return fields;
}

// Any key but Space is written as escape, so a new key needs its own name here and in ReadEvent.
const char* KeyName(Key key) {
    return key == Key::Space ? "space" : "escape";
}

// One field of an advert's line: its spaces escaped as well.
std::string Field(std::string_view text) {
    std::string out;
    for (const char c : Escaped(text)) {
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return out;
}

// The words in this table and the next are part of the file format: NameIn writes them and ValueIn
// reads them. ReadAdvert's messages list them as well.
constexpr std::pair<Ads::AdKind, std::string_view> kAdKinds[] = {
    {Ads::AdKind::Interstitial, "interstitial"},
    {Ads::AdKind::Rewarded, "rewarded"},
    {Ads::AdKind::Banner, "banner"},
};

using What = Ads::AdResult::What;
constexpr std::pair<What, std::string_view> kAdResults[] = {
    {What::Loaded, "loaded"},       {What::FailedToLoad, "failed-to-load"},
    {What::Opening, "opening"},     {What::FailedToShow, "failed-to-show"},
    {What::EarnedReward, "reward"}, {What::Closed, "closed"},
    {What::IsLoaded, "is-loaded"},
};

// A value without an entry becomes "?", which is in neither table, so ValueIn refuses that line
// when the recording is read.
template <class Value, size_t N>
std::string_view NameIn(const std::pair<Value, std::string_view> (&names)[N], Value value) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return name;
        }
    }
    return "?";
}

// The inverse of NameIn; the match is exact, including case.
template <class Value, size_t N>
std::optional<Value> ValueIn(const std::pair<Value, std::string_view> (&names)[N],
                             std::string_view name) {
    for (const auto& [value, candidate] : names) {
        if (candidate == name) {
            return value;
        }
    }
    return std::nullopt;
}

// How many fields an advert's line has after "ad <n> <kind> <result>".
size_t ArgumentsOf(What what) {
    // ReadAdvert indexes fields 4 and 5 relying on these counts, and FormatAdvert writes as many.
    // The three have to agree.
    switch (what) {
    case What::FailedToLoad:
    case What::FailedToShow:
    case What::EarnedReward:
        return 2;
    case What::IsLoaded:
        return 1;
    default:
        return 0;
    }
}

// Reads the lines in their order: the header's, then frames, then the end.
class Reader {
public:
    // Keeps views, not copies, so the text and the build must outlive Run. One Reader serves one
    // run, as its position and error are not reset.
    Reader(std::string_view text, std::string_view build, bool cutShort)
        : m_text(text), m_build(build), m_cutShort(cutShort) {}

    // Gives a recording, an error, or a recording with a warning. The last happens only when the
    // input is cut short within the frames and the caller allowed that; a malformed line still
    // loses the whole recording.
    ReadResult Run() {
        Recording recording;
        if (!ReadHeader(recording.header)) {
            return {std::nullopt, m_error, ""};
        }
        // From here on a cut is tolerable. A cut header is not, because the run could not be set
        // up from it.
        m_inFrames = true;
        if (!ReadFrames(recording.frames)) {
            if (!m_cut) {
                return {std::nullopt, m_error, ""};
            }
            // Built before the recording is moved from, while its frames can still be counted.
            const std::string warning =
                m_error + "; playing the " + std::to_string(recording.frames.size()) +
                " frames before it (the run stopped without closing its recording)";
            return {std::move(recording), "", warning};
        }
        return {std::move(recording), "", ""};
    }

private:
    // False has two meanings: at the plain end of the text no error is set, while for an
    // unfinished last line it is. ReadFrames tells them apart by m_error.
    bool NextLine(std::string_view& line) {
        if (m_position >= m_text.size()) {
            return false;
        }
        const size_t newline = m_text.find('\n', m_position);
        if (newline == std::string_view::npos) {
            // Every line the writer writes ends in a newline: a last line without one was cut.
            m_position = m_text.size();
            ++m_line;
            m_cut = m_cutShort && m_inFrames;
            return Fail("the recording ends in the middle of a line (cut short)");
        }
        // The view leaves the newline out, and the position moves past it.
        line = m_text.substr(m_position, newline - m_position);
        m_position = newline + 1;
        ++m_line;
        return true;
    }

    // Keeps the first error only, so a caller may add its broader message after a failed call
    // without hiding the exact cause. Returns false so that callers can return it directly.
    bool Fail(const std::string& why) {
        if (m_error.empty()) {
            m_error = m_line > 0 ? "line " + std::to_string(m_line) + ": " + why : why;
        }
        return false;
    }

    // The next line must start with `name`; the rest of it goes to `rest`.
    bool Expect(std::string_view name, std::string_view& rest) {
        std::string_view line;
        if (!NextLine(line)) {
            return Fail("the recording ends before its \"" + std::string(name) +
                        "\" line (cut short)");
        }
        // A space or the line's end must follow the name, so that "seeds 5" is not taken for
        // "seed".
        if (line.substr(0, name.size()) != name ||
            (line.size() > name.size() && line[name.size()] != ' ')) {
            // Shortened and escaped, so a binary file does not spill control characters into the
            // message.
            return Fail("expected \"" + std::string(name) + "\", found \"" +
                        Escaped(line.substr(0, 40)) + "\"");
        }
        rest = line.size() > name.size() ? line.substr(name.size() + 1) : std::string_view();
        return true;
    }

    // For values that run to the end of their line and may hold spaces. An empty value is accepted
    // here; a caller that needs one, as for the scene, checks it.
    bool ReadText(std::string_view name, std::string& out) {
        std::string_view rest;
        if (!Expect(name, rest)) {
            return false;
        }
        std::optional<std::string> text = Unescaped(rest);
        if (!text) {
            return Fail("a broken %XX escape in \"" + std::string(name) + "\"");
        }
        out = std::move(*text);
        return true;
    }

    // Reads the lines in exactly the order FormatHeader writes them.
    bool ReadHeader(Header& header) {
        std::string_view rest;
        std::string_view first;
        if (!NextLine(first)) {
            // An unfinished first line has already set its own error, and Fail keeps that one.
            return Fail(m_error.empty() ? "the file is empty, not a recording" : m_error);
        }
        const std::string_view magic = first.substr(0, kMagic.size());
        if (magic != kMagic || (first.size() > kMagic.size() && first[kMagic.size()] != ' ')) {
            return Fail("not a Brimvale recording (it does not start with \"brimvale-replay\")");
        }
        const std::optional<int> version =
            ParseInt<int>(first.size() > kMagic.size() ? first.substr(kMagic.size() + 1) : "");
        if (!version) {
            return Fail("the format's version is not a number");
        }
        // Checked before any other line is read, as another version may arrange them differently.
        if (*version != kFormatVersion) {
            return Fail("recorded in format version " + std::to_string(*version) +
                        "; this build reads version " + std::to_string(kFormatVersion));
        }
        if (!ReadText("build", header.build)) {
            return false;
        }
        // The builds must be equal, not merely compatible: the same input can lead elsewhere in
        // changed code.
        if (header.build != m_build) {
            return Fail("recorded by build " + Escaped(header.build) + "; this is build " +
                        std::string(m_build) + ", which may play it differently");
        }
        if (!Expect("seed", rest)) {
            return false;
        }
        const std::optional<std::uint32_t> seed = ParseInt<std::uint32_t>(rest);
        if (!seed) {
            return Fail("the seed is not a whole number from 0 to 4294967295");
        }
        header.seed = *seed;
        if (!ReadText("scene", header.scene)) {
            return false;
        }
        if (header.scene.empty()) {
            return Fail("no first scene");
        }
        if (!Expect("cut-every", rest)) {
            return false;
        }
        const std::optional<double> cutEvery = ParseHexFloat(rest);
        if (!cutEvery || *cutEvery < 0.0) {
            return Fail("cut-every is not a hexadecimal float of seconds, 0 or more");
        }
        header.cutEvery = *cutEvery;
        if (!ReadText("config-url", header.configUrl) || !Expect("settings", rest)) {
            return false;
        }
        return ReadSettings(rest, header.settings);
    }

    // Two digits make a byte: "7b" is 7 * 16 + 11 = 123. The word "none" cannot be mistaken for
    // data, as n and o are not hexadecimal digits. An empty rest means settings that exist but
    // have no bytes, which differs from none.
    bool ReadSettings(std::string_view hex, std::optional<std::string>& settings) {
        if (hex == "none") {
            settings.reset();
            return true;
        }
        // Also keeps hex[i + 1] below in range.
        if (hex.size() % 2 != 0) {
            return Fail("the settings' bytes are an odd number of hexadecimal digits");
        }
        std::string bytes;
        bytes.reserve(hex.size() / 2);
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]);
            const int low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0) {
                return Fail("the settings' bytes are not hexadecimal");
            }
            bytes += static_cast<char>(high * 16 + low);
        }
        settings = std::move(bytes);
        return true;
    }

    // A frame line opens a frame, and the lines after it are added to that frame until the next
    // one. Only a matching end line makes this succeed; "end 0" with no frames does too.
    bool ReadFrames(std::vector<Frame>& frames) {
        std::string_view line;
        while (NextLine(line)) {
            const std::vector<std::string_view> fields = Fields(line);
            const std::string_view kind = fields.front();
            if (kind == "end") {
                return ReadEnd(fields, frames.size());
            }
            if (kind == "frame") {
                Frame frame;
                if (!ReadFrame(fields, frame)) {
                    return false;
                }
                frames.push_back(std::move(frame));
                continue;
            }
            // An event needs a frame to belong to, and frames.back() below needs one to exist.
            if (frames.empty()) {
                return Fail("\"" + Escaped(kind.substr(0, 20)) + "\" before the first frame");
            }
            if (!ReadEvent(fields, frames.back())) {
                return false;
            }
        }
        // No error means the text stopped between two lines, without an end. Otherwise NextLine
        // met an unfinished line and has already set the error and m_cut.
        if (m_error.empty()) {
            m_cut = m_cutShort;
            return Fail("the recording has no \"end\" line (cut short)");
        }
        return false;
    }

    // Checks every field before it touches the frame. Both limits are inclusive, so a length of 0
    // and one of 3600 pass.
    bool ReadFrame(const std::vector<std::string_view>& fields, Frame& frame) {
        if (fields.size() != 4) {
            return Fail("expected frame <seconds> <width> <height>");
        }
        const std::optional<double> length = ParseHexFloat(fields[1]);
        const std::optional<int> width = ParseInt<int>(fields[2]);
        const std::optional<int> height = ParseInt<int>(fields[3]);
        if (!length || *length < 0.0 || *length > kLongestFrame) {
            return Fail("a frame's length is not a hexadecimal float of seconds from 0 to 3600");
        }
        if (!width || !height || *width < 1 || *height < 1 || *width > kLargestScreen ||
            *height > kLargestScreen) {
            return Fail("a frame's screen size is not two whole numbers from 1 to 65536");
        }
        frame.length = *length;
        frame.input.width = *width;
        frame.input.height = *height;
        return true;
    }

    // Adds one line to the frame it belongs to. Touches and keys keep the order of their lines.
    bool ReadEvent(const std::vector<std::string_view>& fields, Frame& frame) {
        InputFrame& input = frame.input;
        const std::string_view kind = fields.front();
        if (kind == "ad") {
            return ReadAdvert(fields, frame.adverts);
        }
        if (!frame.adverts.empty()) {
            // The writer puts the frame's input first: the network answers after it is read.
            return Fail("\"" + Escaped(kind.substr(0, 20)) + "\" after the frame's adverts");
        }
        if (kind == "touch") {
            if (fields.size() != 5) {
                return Fail("expected touch <finger> <phase> <x> <y>");
            }
            const std::optional<int> finger = ParseInt<int>(fields[1]);
            const std::optional<TouchPhase> phase = ParsePhase(fields[2]);
            const std::optional<double> x = ParseHexFloat(fields[3]);
            const std::optional<double> y = ParseHexFloat(fields[4]);
            if (!finger || *finger < 0) {
                return Fail("a touch's finger is not a whole number, 0 or more");
            }
            if (!phase) {
                return Fail("a touch's phase is not began, moved, stationary, ended or cancelled");
            }
            // Positions were floats: a value a float cannot hold was not written here.
            if (!x || !y || static_cast<double>(static_cast<float>(*x)) != *x ||
                static_cast<double>(static_cast<float>(*y)) != *y) {
                return Fail("a touch's position is not two hexadecimal floats");
            }
            input.touches.push_back(
                {*finger, {static_cast<float>(*x), static_cast<float>(*y)}, *phase});
            return true;
        }
        if (kind == "key") {
            if (fields.size() != 2 || (fields[1] != "space" && fields[1] != "escape")) {
                return Fail("expected key space or key escape");
            }
            input.keysDown.push_back(fields[1] == "space" ? Key::Space : Key::Escape);
            return true;
        }
        // With further fields, "quit" falls through to the unknown line.
        if (kind == "quit" && fields.size() == 1) {
            input.quit = true;
            return true;
        }
        return Fail("unknown line \"" + Escaped(kind.substr(0, 20)) + "\"");
    }

    // Checks from the general to the particular: four fields, known names, a kind that can give
    // this result, then the number of further fields. Only after that are fields 4 and 5 read.
    bool ReadAdvert(const std::vector<std::string_view>& fields,
                    std::vector<Ads::AdResult>& adverts) {
        if (fields.size() < 4) {
            return Fail("expected ad <advert> <kind> <result>");
        }
        const std::optional<int> advert = ParseInt<int>(fields[1]);
        const std::optional<Ads::AdKind> kind = ValueIn(kAdKinds, fields[2]);
        const std::optional<What> what = ValueIn(kAdResults, fields[3]);
        if (!advert || *advert < 1) {
            return Fail("an advert's number is not a whole number from 1");
        }
        if (!kind) {
            return Fail("an advert's kind is not interstitial, rewarded or banner");
        }
        if (!what) {
            return Fail("an advert's result is not loaded, failed-to-load, opening, "
                        "failed-to-show, reward, closed or is-loaded");
        }
        // Each name can be known on its own and the pair still be impossible.
        if (!Ads::CanReport(*kind, *what)) {
            return Fail("an advert of kind " + std::string(fields[2]) + " cannot report " +
                        std::string(fields[3]));
        }
        if (fields.size() != 4 + ArgumentsOf(*what)) {
            return Fail("expected " + std::to_string(ArgumentsOf(*what)) + " fields after \"" +
                        std::string(fields[3]) + "\"");
        }
        Ads::AdResult result{.advert = *advert, .kind = *kind, .what = *what};
        if (*what == What::FailedToLoad || *what == What::FailedToShow) {
            const std::optional<int> code = ParseInt<int>(fields[4]);
            std::optional<std::string> message = Unescaped(fields[5]);
            if (!code || !message) {
                return Fail("an advert's error is not a whole number and a text");
            }
            result.error = {*code, std::move(*message)};
        } else if (*what == What::EarnedReward) {
            const std::optional<double> amount = ParseHexFloat(fields[4]);
            std::optional<std::string> type = Unescaped(fields[5]);
            if (!amount || !type) {
                return Fail("a reward is not a hexadecimal float and a text");
            }
            // The line has the amount first and the type second; the struct takes them the other
            // way round.
            result.reward = {std::move(*type), *amount};
        } else if (*what == What::IsLoaded) {
            if (fields[4] != "yes" && fields[4] != "no") {
                return Fail("is-loaded is not yes or no");
            }
            result.loaded = fields[4] == "yes";
        }
        adverts.push_back(std::move(result));
        return true;
    }

    // Compares the writer's count with the frames read, so whole lines lost from the middle are
    // noticed: "end 120" after 119 frames is refused.
    bool ReadEnd(const std::vector<std::string_view>& fields, size_t frames) {
        const std::optional<std::int64_t> count =
            fields.size() == 2 ? ParseInt<std::int64_t>(fields[1]) : std::nullopt;
        if (!count) {
            return Fail("expected end <frames>");
        }
        if (*count != static_cast<std::int64_t>(frames)) {
            return Fail("the end counts " + std::to_string(*count) + " frames, the file holds " +
                        std::to_string(frames));
        }
        // NextLine has moved past the end line's newline, so a complete recording stops exactly
        // here.
        if (m_position != m_text.size()) {
            // The message should name the line after the end, which has not been read.
            ++m_line;
            return Fail("text after the end");
        }
        return true;
    }

    std::string_view m_text;
    std::string_view m_build;
    bool m_cutShort;         // a recording cut short in its frames is taken as far as it goes
    bool m_inFrames = false; // past the header
    bool m_cut = false;      // it was, and nothing else is wrong
    // The first byte of the next unread line.
    size_t m_position = 0;
    // Lines taken so far, counted from 1; at 0, Fail leaves the number out.
    int m_line = 0;
    // The first failure; empty while all is well.
    std::string m_error;
};

} // namespace

// The string is static, so the reference and views of it stay valid while the program runs.
const std::string& BuildVersion() {
    static const std::string version = BRIMVALE_BUILD;
    return version;
}

// ReadHeader expects these lines in this order. A new line, or a new meaning for one, calls for a
// new kFormatVersion so that older files are turned away by name.
std::string FormatHeader(const Header& header) {
    std::string text = std::string(kMagic) + " " + std::to_string(kFormatVersion) + "\n";
    text += "build " + Escaped(header.build) + "\n";
    text += "seed " + std::to_string(header.seed) + "\n";
    text += "scene " + Escaped(header.scene) + "\n";
    text += "cut-every " + Hex(header.cutEvery) + "\n";
    text += "config-url " + Escaped(header.configUrl) + "\n";
    if (!header.settings) {
        text += "settings none\n";
    } else {
        // The settings are written as digits because they may hold any bytes, newlines included.
        static const char digits[] = "0123456789abcdef";
        text += "settings ";
        for (const char c : *header.settings) {
            const auto byte = static_cast<unsigned char>(c);
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        text += "\n";
    }
    return text;
}

// The adverts come last, as ReadEvent refuses input after them. Recorder passes none and appends
// each result's line later, which gives the same text as writing the frame whole.
std::string FormatFrame(const Frame& frame) {
    const InputFrame& input = frame.input;
    std::string text = "frame " + Hex(frame.length) + " " + std::to_string(input.width) + " " +
                       std::to_string(input.height) + "\n";
    for (const Touch& touch : input.touches) {
        // The position's floats widen to double without loss, so they pass ReadEvent's check that
        // a float can hold them.
        text += "touch " + std::to_string(touch.fingerId) + " " + PhaseName(touch.phase) + " " +
                Hex(touch.position.x) + " " + Hex(touch.position.y) + "\n";
    }
    for (const Key key : input.keysDown) {
        text += std::string("key ") + KeyName(key) + "\n";
    }
    if (input.quit) {
        text += "quit\n";
    }
    for (const Ads::AdResult& result : frame.adverts) {
        text += FormatAdvert(result);
    }
    return text;
}

// The further fields must match ArgumentsOf in number. Field escapes the free texts, so "no fill"
// stays one field, no%20fill.
std::string FormatAdvert(const Ads::AdResult& result) {
    std::string text = "ad " + std::to_string(result.advert) + " " +
                       std::string(NameIn(kAdKinds, result.kind)) + " " +
                       std::string(NameIn(kAdResults, result.what));
    switch (result.what) {
    case What::FailedToLoad:
    case What::FailedToShow:
        text += " " + std::to_string(result.error.code) + " " + Field(result.error.message);
        break;
    case What::EarnedReward:
        text += " " + Hex(result.reward.amount) + " " + Field(result.reward.type);
        break;
    case What::IsLoaded:
        text += result.loaded ? " yes" : " no";
        break;
    default:
        break;
    }
    return text + "\n";
}

// Recorder::Open sets aside the length of "end 0" and its newline, 6 bytes, plus 20. The longest
// count has 19 digits and makes a line of 24, so it fits; a longer line here needs more room
// there.
std::string FormatEnd(std::int64_t frames) {
    return "end " + std::to_string(frames) + "\n";
}

// The whole recording at once, in the same lines Recorder writes one by one.
std::string Format(const Recording& recording) {
    std::string text = FormatHeader(recording.header);
    for (const Frame& frame : recording.frames) {
        text += FormatFrame(frame);
    }
    return text + FormatEnd(static_cast<std::int64_t>(recording.frames.size()));
}

// The result owns its strings, so the text may be freed afterwards.
ReadResult Read(std::string_view text, std::string_view build, bool cutShort) {
    return Reader(text, build, cutShort).Run();
}

ReadResult ReadFile(const std::string& path, std::string_view build, bool cutShort) {
    // Binary, so the bytes arrive as they were written, with no newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {std::nullopt, "cannot open " + path, ""};
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (file.bad()) {
        return {std::nullopt, "cannot read " + path, ""};
    }
    return Read(text, build, cutShort);
}

} // namespace Engine::Replay
