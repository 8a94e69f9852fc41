/*
 * Parses touch scripts and plays them into a TouchTracker. Load reads the file and hands its text
 * to Parse, which works in two passes: lines become events, then the events are sorted by time and
 * checked against which fingers are down at that moment. Rejected lines are logged and left out,
 * so the kept events form a consistent life for each finger. FeedUntil relies on their time order
 * and moves through them with a cursor that only goes forward.
 */
#include "platform/input/touch_script.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace Engine {
namespace {

// Includes the carriage return, so lines ending in CRLF parse like those ending in LF.
constexpr std::string_view kSpace = " \t\r\v\f";

// The returned views point into the text behind `line`, which must outlive them. Runs of blanks
// count as one separator, so no field is ever empty.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = line.find_first_not_of(kSpace);
    while (at != std::string_view::npos) {
        const std::size_t end = line.find_first_of(kSpace, at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? end : line.find_first_not_of(kSpace, end);
    }
    return fields;
}

// Succeeds only if the whole field is consumed: "12x" fails, and so does "1.5" when T is int.
// from_chars ignores the locale, so the decimal separator is a point everywhere.
template <typename T> bool ParseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A bad line may hold any bytes; they reach the log printable.
std::string Quoted(std::string_view text) {
    return "\"" + Log::Printable(text) + "\"";
}

// Reads one non-blank, non-comment line; empty result with `problem` set when it is bad.
std::optional<TouchScriptEvent> ParseLine(std::string_view line, std::string& problem) {
    const std::vector<std::string_view> fields = Fields(line);
    // A note after the fifth field also fails here, since # starts a comment only at the beginning
    // of a line.
    if (fields.size() != 5) {
        problem = "expected <seconds> <phase> <finger> <x> <y>, found " +
                  std::to_string(fields.size()) + " fields";
        return std::nullopt;
    }
    TouchScriptEvent event;
    // from_chars accepts "inf" and "nan", so finiteness needs its own test; a NaN time would also
    // break the ordering used by the sort in Parse.
    if (!ParseNumber(fields[0], event.seconds) || !std::isfinite(event.seconds) ||
        event.seconds < 0.0) {
        problem = "time " + Quoted(fields[0]) + " is not a number of seconds >= 0";
        return std::nullopt;
    }
    const std::optional<TouchPhase> phase = ParsePhase(fields[1]);
    if (!phase) {
        problem = "unknown phase " + Quoted(fields[1]) +
                  " (began, moved, stationary, ended or cancelled)";
        return std::nullopt;
    }
    event.phase = *phase;
    if (!ParseNumber(fields[2], event.fingerId) || event.fingerId < 0) {
        problem = "finger " + Quoted(fields[2]) + " is not a whole number >= 0";
        return std::nullopt;
    }
    if (!ParseNumber(fields[3], event.position.x) || !ParseNumber(fields[4], event.position.y) ||
        !std::isfinite(event.position.x) || !std::isfinite(event.position.y)) {
        problem = "position " + Quoted(std::string(fields[3]) + " " + std::string(fields[4])) +
                  " is not two numbers";
        return std::nullopt;
    }
    return event;
}

} // namespace

std::optional<TouchScript> TouchScript::Load(const std::string& path) {
    std::error_code error;
    // Opening a folder as a stream can succeed on some platforms and fail only on reading, so it
    // is caught here with a clear message. Passing `error` keeps the check from throwing.
    if (std::filesystem::is_directory(path, error)) {
        Log::Error("Touch script " + Quoted(path) + " could not be read: it is a folder");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Touch script " + Quoted(path) + " could not be read: " + std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file inserts nothing and puts `text` in a failed state, not `in`, so it passes the
    // check below and becomes a script without events.
    text << in.rdbuf();
    if (in.bad()) {
        Log::Error("Touch script " + Quoted(path) + " could not be read");
        return std::nullopt;
    }
    return Parse(text.str(), path);
}

TouchScript TouchScript::Parse(std::string_view text, const std::string& sourceName) {
    auto report = [&](int line, const std::string& problem) {
        Log::Error("Touch script " + Quoted(sourceName) + " line " + std::to_string(line) + ": " +
                   problem);
    };

    std::vector<TouchScriptEvent> events;
    int lineNumber = 0;
    std::size_t start = 0;
    // The `<=` gives text ending in a newline one last blank line, which is skipped. After the
    // final line `start` is size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and comments are skipped, so the numbers in messages match
        // the file.
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(kSpace);
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        std::string problem;
        if (std::optional<TouchScriptEvent> event = ParseLine(line, problem)) {
            event->line = lineNumber;
            events.push_back(*event);
        } else {
            report(lineNumber, problem);
        }
    }

    // Stability matters for events at the same time: a began and an ended both at 1.0 keep their
    // line order, where a swap would get the ended rejected.
    std::stable_sort(
        events.begin(), events.end(),
        [](const TouchScriptEvent& a, const TouchScriptEvent& b) { return a.seconds < b.seconds; });

    // Keep only events that fit the life of their finger, played in time order.
    TouchScript script;
    std::map<int, glm::vec2> down; // fingers down at this point of the script, and where
    for (const TouchScriptEvent& event : events) {
        const auto finger = down.find(event.fingerId);
        const std::string name = "finger " + std::to_string(event.fingerId);
        if (event.phase == TouchPhase::Began) {
            if (finger != down.end()) {
                report(event.line, name + " began while it is already down");
                // A rejected event leaves `down` untouched, so the finger stays where its last
                // accepted event put it.
                continue;
            }
            down[event.fingerId] = event.position;
        } else if (finger == down.end()) {
            report(event.line, name + " is " + PhaseName(event.phase) + " but it is not down");
            continue;
        } else if (event.phase == TouchPhase::Stationary) {
            // An exact comparison is enough because equal numbers in the text parse to equal
            // floats; "10" and "10.0" match.
            if (finger->second != event.position) {
                report(event.line, name + " is stationary away from where it is");
                continue;
            }
        } else if (event.phase == TouchPhase::Moved) {
            finger->second = event.position;
        } else {
            // Ended and cancelled both free the id, so the same finger number may begin again
            // later in the script.
            down.erase(finger);
        }
        // Appending in sorted order keeps m_events ordered by time, which lets FeedUntil stop at
        // the first later event.
        script.m_events.push_back(event);
    }
    return script;
}

// m_next survives between calls, so an event is fed once. With events at 0.0, 0.5 and 1.0, a call
// with 0.6 feeds the first two and a later call with 1.0 feeds the third; an earlier time feeds
// nothing.
void TouchScript::FeedUntil(double seconds, TouchTracker& tracker) {
    for (; m_next < m_events.size() && m_events[m_next].seconds <= seconds; ++m_next) {
        const TouchScriptEvent& event = m_events[m_next];
        switch (event.phase) {
        case TouchPhase::Began:
            tracker.Down(event.fingerId, event.position);
            break;
        case TouchPhase::Moved:
            tracker.Move(event.fingerId, event.position);
            break;
        case TouchPhase::Stationary:
            break; // the tracker already holds it where it is
        case TouchPhase::Ended:
            tracker.Up(event.fingerId, event.position);
            break;
        case TouchPhase::Canceled:
            // Cancel takes no position, so the finger is first moved to where the script says it
            // was cancelled.
            tracker.Move(event.fingerId, event.position);
            tracker.Cancel(event.fingerId);
            break;
        }
    }
}

} // namespace Engine
