/*
 * Parses small touch scripts from text and from files, checks which lines become events and which
 * are reported, then plays scripts into a TouchTracker. Parsing problems are observed through a
 * log Capture, which has to exist before Parse or Load runs in order to see their errors. For
 * playback, FeedUntil hands over the events due by a given time and EndFrame turns them into that
 * frame's touch list, so the tests call the two in that order.
 */
#include "platform/core/log.h"
#include "platform/input/touch_script.h"
#include "touch_test_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace TouchTest;
using Engine::TouchScript;
using Engine::TouchTracker;
using Engine::Log::Capture;
using Engine::Log::Level;

// Copies the texts out in log order, so the result stays usable after the capture is cleared.
// Entries of other levels are dropped.
std::vector<std::string> Errors(const Capture& capture) {
    std::vector<std::string> errors;
    for (const Engine::Log::Entry& entry : capture.Entries()) {
        if (entry.level == Level::Error) {
            errors.push_back(entry.text);
        }
    }
    return errors;
}

TEST(TouchScript, ReadsEveryPhaseAndSkipsCommentsAndBlankLines) {
    Capture log;
    // The text mixes what the parser must tolerate: a CRLF ending, tabs and runs of spaces between
    // fields, an indented comment, a line of whitespace alone, an exponent in a time and a last
    // line without a newline.
    const TouchScript script = TouchScript::Parse("# a drag to the right\n"
                                                  "\n"
                                                  "0 began 0 100 200\r\n"
                                                  "   # indented comment\n"
                                                  "0.25\tmoved  0 150.5 200\n"
                                                  "  \t \n"
                                                  "0.5 stationary 0 150.5 200\n"
                                                  "1e0 ended 0 160 -4\n"
                                                  "2 began 3 1 1\n"
                                                  "2.5 cancelled 3 2 2",
                                                  "drag");
    EXPECT_TRUE(Errors(log).empty());
    const auto& events = script.Events();
    ASSERT_EQ(events.size(), 6u);
    // The script word "cancelled" maps to the phase spelled Canceled.
    const std::vector<Engine::TouchPhase> phases = {Began, Moved, Stationary,
                                                    Ended, Began, Canceled};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].phase, phases[i]) << i;
    }
    EXPECT_DOUBLE_EQ(events[1].seconds, 0.25);
    EXPECT_EQ(events[1].position, glm::vec2(150.5f, 200.0f));
    // Line numbers count comments and blank lines too: comment 1, blank 2, began 3, indented
    // comment 4, moved 5.
    EXPECT_EQ(events[1].line, 5);
    EXPECT_DOUBLE_EQ(events[3].seconds, 1.0);
    EXPECT_EQ(events[3].position, glm::vec2(160.0f, -4.0f));
    EXPECT_EQ(events[5].fingerId, 3);
}

TEST(TouchScript, BadLinesAreReportedWithTheirNumberAndSkipped) {
    // Each row: a bad line and what its message must say. Good lines around them still play.
    struct BadLine {
        std::string text;
        std::string says;
    };
    // Finger 0 goes down at (1, 1) in the good line before these rows and stays down throughout.
    // The last two rows depend on that: a second began is refused, and stationary at (9, 9)
    // contradicts (1, 1). Fingers 7 and 8 have no began line, so moving or ending them is an
    // error.
    const std::vector<BadLine> bad = {
        {"0.1 tapped 0 1 2", "unknown phase \"tapped\""},
        {"soon began 1 1 2", "time \"soon\""},
        {"-1 began 1 1 2", "time \"-1\""},
        {"nan began 1 1 2", "time \"nan\""},
        {"0.1 began -3 1 2", "finger \"-3\""},
        {"0.1 began 1.5 1 2", "finger \"1.5\""},
        {"0.1 began 1 x 2", "position \"x 2\""},
        {"0.1 began 1 1 inf", "position \"1 inf\""},
        {"0.1 began 1 1", "found 4 fields"},
        {"0.1 began 1 1 2 3", "found 6 fields"},
        {"0.1 Began 1 1 2", "unknown phase \"Began\""},
        // A terminal's control sequence reaches the log escaped, never raw.
        {"0.1 \x1b[2Jgone\x07 1 1 2", "unknown phase \"\\x1B[2Jgone\\x07\""},
        {"0.2 moved 7 1 1", "finger 7 is moved but it is not down"},
        {"0.3 ended 8 1 1", "finger 8 is ended but it is not down"},
        {"0.4 began 0 5 5", "finger 0 began while it is already down"},
        {"0.5 stationary 0 9 9", "finger 0 is stationary away from where it is"},
    };
    std::string text = "0 began 0 1 1\n";
    for (const BadLine& line : bad) {
        text += line.text + "\n";
    }
    // These two lines are valid only if the rejected rows left finger 0 down.
    text += "0.6 moved 0 2 2\n0.7 ended 0 2 2\n";

    Capture log;
    TouchScript script = TouchScript::Parse(text, "bad.touches");
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(errors.size(), bad.size());
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i].text);
        const std::string where =
            "Touch script \"bad.touches\" line " + std::to_string(i + 2) + ": ";
        bool found = false;
        for (const std::string& error : errors) {
            // rfind with position 0 is a prefix test. Each row is looked up among all the errors,
            // so the order of the reports is not fixed by this test.
            found = found ||
                    (error.rfind(where, 0) == 0 && error.find(bad[i].says) != std::string::npos);
        }
        EXPECT_TRUE(found);
    }
    for (const std::string& error : errors) {
        // The cast matters where char is signed: a byte of 0x80 or above would be negative there
        // and be counted as a control character.
        EXPECT_EQ(std::count_if(error.begin(), error.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0)
            << error;
    }
    // What remains is the began line and the two lines after the bad ones.
    ASSERT_EQ(script.Events().size(), 3u);
    EXPECT_EQ(script.Events()[1].position, glm::vec2(2.0f, 2.0f));
}

TEST(TouchScript, FeedsEventsUpToTheFramesTime) {
    // Finger 1's lines come after finger 0's in the file but play by their time.
    TouchScript script = TouchScript::Parse("0.0 began 0 100 200\n"
                                            "0.1 moved 0 150 200\n"
                                            "0.5 ended 0 150 210\n"
                                            "0.05 began 1 10 10\n"
                                            "0.3 ended 1 10 10\n");
    TouchTracker tracker;
    struct FrameAt {
        double seconds;
        std::vector<Engine::Touch> expected;
    };
    // Each row is one frame. An event stamped exactly with the frame's time belongs to that frame:
    // the move at 0.1 shows in the 0.1 row. Finger 1 ends at 0.3 and is therefore gone at 0.49,
    // while finger 0 is still held.
    const std::vector<FrameAt> frames = {
        {0.0, {T(0, 100, 200, Began)}},
        {0.05, {T(0, 100, 200, Stationary), T(1, 10, 10, Began)}},
        {0.1, {T(0, 150, 200, Moved), T(1, 10, 10, Stationary)}},
        {0.3, {T(0, 150, 200, Stationary), T(1, 10, 10, Ended)}},
        {0.49, {T(0, 150, 200, Stationary)}},
        {0.5, {T(0, 150, 210, Ended)}},
        {0.6, {}},
    };
    for (const FrameAt& frame : frames) {
        SCOPED_TRACE(frame.seconds);
        script.FeedUntil(frame.seconds, tracker);
        EXPECT_EQ(tracker.EndFrame(), frame.expected);
        // The last event by time is at 0.5, though the last line of the file is at 0.3, so
        // Finished must follow time and not file position.
        EXPECT_EQ(script.Finished(), frame.seconds >= 0.5);
    }
}

TEST(TouchScript, TapShorterThanAFrameStillBeginsAndEnds) {
    TouchScript script = TouchScript::Parse("0.010 began 0 5 5\n0.015 ended 0 5 6\n");
    TouchTracker tracker;
    // One sixtieth of a second is about 0.0167, so both events, at 0.010 and 0.015, arrive in this
    // first frame. The touch shows Began at the lifted position (5, 6), and Ended waits for the
    // next frame.
    script.FeedUntil(1.0 / 60.0, tracker);
    EXPECT_EQ(tracker.EndFrame(), std::vector<Engine::Touch>{T(0, 5, 6, Began)});
    // No event is left to feed here; the Ended record comes from what the tracker held back.
    script.FeedUntil(2.0 / 60.0, tracker);
    EXPECT_EQ(tracker.EndFrame(), std::vector<Engine::Touch>{T(0, 5, 6, Ended)});
}

TEST(TouchScript, LoadsFilesAndReportsUnreadableOnes) {
    // The process id keeps test runs at the same time from sharing the file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brimvale-touch-" + std::to_string(::getpid()));
    {
        // The inner scope closes the stream, so the text is on disk before Load reads it.
        std::ofstream out(path);
        out << "0 began 0 1 2\nbroken\n";
    }
    Capture log;
    std::optional<TouchScript> script = TouchScript::Load(path.string());
    // A bad line costs an error but not the whole script: Load still returns the one good event.
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->Events().size(), 1u);
    ASSERT_EQ(Errors(log).size(), 1u);
    EXPECT_EQ(Errors(log)[0].rfind("Touch script \"" + path.string() + "\" line 2: ", 0), 0u);
    std::filesystem::remove(path);

    // Without clearing, the error of the first Load would add to the count below. The file has
    // just been removed, so this Load meets a missing path.
    log.Clear();
    EXPECT_FALSE(TouchScript::Load(path.string()).has_value());
    ASSERT_EQ(Errors(log).size(), 1u);
    EXPECT_NE(Errors(log)[0].find("\"" + path.string() + "\" could not be read"),
              std::string::npos);

    log.Clear();
    // A folder exists and may even open like a file on some platforms, so it is a separate case
    // from a missing path.
    EXPECT_FALSE(TouchScript::Load(path.parent_path().string()).has_value()) << "a folder";
    EXPECT_EQ(Errors(log).size(), 1u);
}

} // namespace
