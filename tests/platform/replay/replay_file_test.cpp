/*
 * Checks that a recorded run survives being written as text and read back, and that the reader
 * refuses damaged text with a reason. Sample builds one recording full of awkward values, Format
 * turns it into text, and Read gives back a recording or an error, with a warning where a
 * cut-short text was accepted. The round trip compares recordings through ExpectSame, while the
 * other tests cut or edit the sample's text and look for part of the message. Those edits search
 * for the sample's own words and numbers, so a change to Sample or to the format must be carried
 * into the searches, line numbers and counts below.
 */
#include "platform/replay/replay_file.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Engine;
using namespace Engine::Replay;

// Two frames: the first is plain, the second holds the touches, keys, quit and most of the
// adverts. Several tests depend on this order and on the second frame's seven advert results.
Recording Sample() {
    Recording recording;
    recording.header.build = "b1";
    // The largest 32-bit value; the garbage test raises it by one to get a seed out of range.
    recording.header.seed = 4294967295u;
    // A space and a percent sign inside the value: the text must not split it or take %x for an
    // escape.
    recording.header.scene = "Level 1 %x";
    recording.header.cutEvery = 0.75;
    // The newline would end the line early if written as it is; it goes out as %0A, which the
    // garbage test breaks on purpose.
    recording.header.configUrl = "file:///tmp/a b\nc.json";
    // The explicit length keeps the zero byte and the two bytes after it; without it the string
    // would stop at SQLite. The nine bytes become 18 hexadecimal digits, starting with 5351.
    recording.header.settings = std::string("SQLite\0\xff\x01", 9);
    Frame first;
    // Doubles of this size lie about 3.5e-18 apart, so the small addend moves the value by some
    // three steps, which a rounded printout would lose.
    first.length = 1.0 / 60.0 + 1e-17; // not a short decimal
    first.input = {{}, {}, 540, 960, false};
    Frame second;
    // Written as 0x0p+0, which is how the tests below find the start of the second frame; a zero
    // length is also valid input.
    second.length = 0.0;
    second.input.width = 960;
    second.input.height = 540;
    // Positions off the screen, tiny ones and the float just below 960 have to come back unrounded
    // and unclamped.
    second.input.touches = {{0, {270.33333f, -1.5f}, TouchPhase::Began},
                            {3, {1e-30f, 959.99994f}, TouchPhase::Canceled}};
    second.input.keysDown = {Key::Escape, Key::Space};
    second.input.quit = true;
    using What = Ads::AdResult::What;
    first.adverts = {{.advert = 1, .kind = Ads::AdKind::Banner, .what = What::Loaded}};
    // The kinds of result carry different fields: a yes or no, a reward, an error or nothing. The
    // reward's type has a percent sign and a newline, which need escaping, and the failed load
    // leaves its error at the defaults.
    second.adverts = {
        {.advert = 2, .kind = Ads::AdKind::Rewarded, .what = What::IsLoaded, .loaded = true},
        {.advert = 2, .kind = Ads::AdKind::Rewarded, .what = What::Opening},
        {.advert = 2,
         .kind = Ads::AdKind::Rewarded,
         .what = What::EarnedReward,
         .reward = {"coin pack %1\n", 1.0 / 3.0}},
        {.advert = 3,
         .kind = Ads::AdKind::Interstitial,
         .what = What::FailedToShow,
         .error = {-7, "Another advert is on screen"}},
        {.advert = 4, .kind = Ads::AdKind::Interstitial, .what = What::FailedToLoad},
        {.advert = 2, .kind = Ads::AdKind::Rewarded, .what = What::Closed},
        {.advert = 12, .kind = Ads::AdKind::Banner, .what = What::IsLoaded, .loaded = false},
    };
    recording.frames = {first, second};
    return recording;
}

// Compares field by field with exact equality, also for floating point, because a replay must
// repeat the run and not come close to it.
void ExpectSame(const Recording& a, const Recording& b) {
    EXPECT_EQ(a.header.build, b.header.build);
    EXPECT_EQ(a.header.seed, b.header.seed);
    EXPECT_EQ(a.header.scene, b.header.scene);
    EXPECT_EQ(a.header.cutEvery, b.header.cutEvery);
    EXPECT_EQ(a.header.configUrl, b.header.configUrl);
    EXPECT_EQ(a.header.settings, b.header.settings);
    // The size checks are fatal so that the loops never index past the shorter list. They leave
    // just this function; the calling test goes on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const InputFrame& x = a.frames[i].input;
        const InputFrame& y = b.frames[i].input;
        EXPECT_EQ(a.frames[i].length, b.frames[i].length) << "frame " << i;
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.keysDown, y.keysDown);
        EXPECT_EQ(x.quit, y.quit);
        ASSERT_EQ(x.touches.size(), y.touches.size());
        for (size_t t = 0; t < x.touches.size(); ++t) {
            EXPECT_EQ(x.touches[t].fingerId, y.touches[t].fingerId);
            EXPECT_EQ(x.touches[t].phase, y.touches[t].phase);
            EXPECT_EQ(x.touches[t].position.x, y.touches[t].position.x); // bit for bit
            EXPECT_EQ(x.touches[t].position.y, y.touches[t].position.y);
        }
        const auto& p = a.frames[i].adverts;
        const auto& q = b.frames[i].adverts;
        ASSERT_EQ(p.size(), q.size()) << "frame " << i;
        for (size_t r = 0; r < p.size(); ++r) {
            EXPECT_EQ(p[r].advert, q[r].advert);
            EXPECT_EQ(p[r].kind, q[r].kind);
            EXPECT_EQ(p[r].what, q[r].what);
            EXPECT_EQ(p[r].error.code, q[r].error.code);
            EXPECT_EQ(p[r].error.message, q[r].error.message);
            EXPECT_EQ(p[r].reward.type, q[r].reward.type);
            EXPECT_EQ(p[r].reward.amount, q[r].reward.amount); // bit for bit
            EXPECT_EQ(p[r].loaded, q[r].loaded);
        }
    }
}

TEST(ReplayFile, ReadsBackExactlyWhatWasWritten) {
    const Recording sample = Sample();
    const std::string text = Format(sample);
    const ReadResult read = Read(text, "b1");
    ASSERT_TRUE(read.recording) << read.error;
    ExpectSame(sample, *read.recording);

    Recording empty = Sample();
    // No settings at all, which must come back as absent and not as an empty value. The empty
    // address and the missing frames cover the other ends.
    empty.header.settings.reset();
    empty.header.configUrl.clear();
    empty.frames.clear();
    const ReadResult none = Read(Format(empty), "b1");
    ASSERT_TRUE(none.recording) << none.error;
    ExpectSame(empty, *none.recording);
}

TEST(ReplayFile, RefusesAnotherVersionOrBuild) {
    std::string text = Format(Sample());
    // The text is intact and differs in the build alone, and the message has to name both builds.
    const ReadResult otherBuild = Read(text, "b2");
    EXPECT_FALSE(otherBuild.recording);
    EXPECT_NE(otherBuild.error.find("recorded by build b1; this is build b2"), std::string::npos)
        << otherBuild.error;

    // Version 1 had no adverts' results: its runs cannot be replayed apart from the network.
    text.replace(0, text.find('\n'), "brimvale-replay 1");
    const ReadResult otherFormat = Read(text, "b1");
    EXPECT_FALSE(otherFormat.recording);
    EXPECT_NE(otherFormat.error.find("format version 1; this build reads version 2"),
              std::string::npos)
        << otherFormat.error;
}

TEST(ReplayFile, RefusesEveryCutShortCopy) {
    const std::string text = Format(Sample());
    // Stops one short of the whole text, so the last copy lacks just the final newline. That one
    // is refused too: without the newline, nothing shows that the end line is complete.
    for (size_t size = 0; size < text.size(); ++size) {
        const ReadResult read = Read(text.substr(0, size), "b1");
        EXPECT_FALSE(read.recording) << "cut at " << size;
        EXPECT_FALSE(read.error.empty());
    }
    // A whole frame missing before the end is caught by the end's count.
    std::string dropped = text;
    const size_t second = dropped.find("frame 0x0p+0");
    // Removes the first frame with its advert line and leaves every remaining line well formed, so
    // the count in the end line is what gives the loss away.
    dropped.erase(dropped.find("frame "), second - dropped.find("frame "));
    const ReadResult read = Read(dropped, "b1");
    EXPECT_NE(read.error.find("the end counts 2 frames, the file holds 1"), std::string::npos)
        << read.error;
}

// A run that crashed leaves no end line: on request it plays as far as it goes, without the
// line it was writing; a header cut short or damage inside is still refused.
TEST(ReplayFile, ACutShortRecordingCanBeTakenAsFarAsItGoes) {
    // The end line goes last, so a text without it is the mark of a run that stopped early.
    const std::string text = Format(Sample());
    const size_t secondFrame = text.find("frame 0x0p+0");
    const size_t secondAdvert = text.find("ad 2 rewarded opening");
    const struct {
        std::string text;
        size_t frames;
        size_t lastAdverts; // of the last frame kept
    } cases[] = {
        {text.substr(0, text.find("end ")), 2, 7},       // no end line
        {text.substr(0, secondAdvert + 9), 2, 1},        // in the middle of a line
        {text.substr(0, secondFrame), 1, 1},             // between two frames
        {text.substr(0, text.find("frame ") + 3), 0, 0}, // before a whole frame
    };
    for (const auto& c : cases) {
        const ReadResult read = Read(c.text, "b1", true);
        ASSERT_TRUE(read.recording) << read.error;
        EXPECT_NE(read.warning.find("cut short"), std::string::npos) << read.warning;
        EXPECT_NE(read.warning.find("playing the " + std::to_string(c.frames) + " frames"),
                  std::string::npos)
            << read.warning;
        ASSERT_EQ(read.recording->frames.size(), c.frames);
        // The last case keeps no frame, and back() on an empty vector is undefined.
        if (c.frames > 0) {
            EXPECT_EQ(read.recording->frames.back().adverts.size(), c.lastAdverts);
        }
        EXPECT_FALSE(Read(c.text, "b1").recording); // only on request
    }
    EXPECT_TRUE(Read(text, "b1", true).warning.empty()); // a whole one needs no warning
    // Stops before the settings line; with an incomplete header there is nothing to play, even on
    // request.
    const std::string header = text.substr(0, text.find("settings"));
    EXPECT_FALSE(Read(header, "b1", true).recording);
    // The end line is taken off as well, to show that accepting a missing end does not excuse a
    // bad line further up.
    std::string damaged = text.substr(0, text.find("end "));
    damaged.replace(damaged.find("key escape"), 10, "key enter");
    const ReadResult refused = Read(damaged, "b1", true);
    EXPECT_FALSE(refused.recording);
    EXPECT_NE(refused.error.find("expected key space or key escape"), std::string::npos);
}

TEST(ReplayFile, RefusesGarbageWithTheLineAndTheReason) {
    const std::string valid = Format(Sample());
    // Changes the first match only: \" 540 960\" hits the first frame, since the second is 960 by
    // 540. Text that is not found makes replace throw, so a row gone stale fails instead of
    // testing the unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "the file is empty"},
        {"\x7f"
         "ELF\x02\x01\n",
         "line 1: not a Brimvale recording"},
        {"brimvale-replayed 1\n", "line 1: not a Brimvale recording"},
        {"brimvale-replay one\n", "line 1: the format's version is not a number"},
        {replaced("seed 4294967295", "seed 4294967296"), "line 3: the seed"},
        {replaced("scene Level", "sceneLevel"), "line 4: expected \"scene\""},
        {replaced("cut-every 0x1.8p-1", "cut-every 0.75"), "line 5: cut-every"},
        {replaced("%0A", "%zz"), "line 6: a broken %XX escape"},
        {replaced("settings 5351", "settings 535"), "odd number of hexadecimal digits"},
        {replaced("settings 5351", "settings zz51"), "not hexadecimal"},
        {replaced(" 540 960", " 540"), "line 8: expected frame <seconds> <width> <height>"},
        {replaced(" 540 960", " 0 960"), "screen size"},
        {replaced("frame 0x0p+0", "frame -0x1p+0"), "a frame's length"},
        {replaced("frame 0x0p+0", "frame inf"), "a frame's length"},
        {replaced("touch 0 began", "touch -1 began"), "a touch's finger"},
        {replaced("touch 0 began", "touch 0 pressed"), "a touch's phase"},
        {replaced("touch 0 began 0x1", "touch 0 began 0x1.00000001"), "a touch's position"},
        {replaced("key escape", "key enter"), "expected key space or key escape"},
        {replaced("quit", "jump"), "unknown line \"jump\""},
        {replaced("end 2", "end two"), "expected end <frames>"},
        {valid + "frame 0x1p-6 540 960\n", "text after the end"},
        {replaced("frame 0x1", "touch 0 began 0x1p+0 0x1p+0\nframe 0x1"),
         "\"touch\" before the first frame"},
        {replaced("ad 1 banner", "ad 0 banner"), "line 9: an advert's number"},
        {replaced("ad 1 banner", "ad 1 popup"), "an advert's kind"},
        {replaced("banner loaded", "banner shown"), "an advert's result"},
        {replaced("banner loaded", "banner opening"), "kind banner cannot report opening"},
        {replaced("rewarded opening", "rewarded opening now"),
         "expected 0 fields after \"opening\""},
        {replaced("failed-to-show -7", "failed-to-show x7"), "an advert's error"},
        {replaced("reward 0x1.5555555555555p-2", "reward 0.33"), "a reward"},
        {replaced("is-loaded yes", "is-loaded 1"), "is-loaded is not yes or no"},
        {replaced("rewarded opening", "rewarded opening\nkey space"),
         "line 18: \"key\" after the frame's adverts"},
        {replaced("ad 1 banner loaded", "ad"), "expected ad <advert> <kind> <result>"},
    };
    for (const auto& c : cases) {
        const ReadResult read = Read(c.text, "b1");
        // The row's expected error is printed because the rows have no names of their own.
        EXPECT_FALSE(read.recording) << c.error;
        EXPECT_NE(read.error.find(c.error), std::string::npos)
            << "expected \"" << c.error << "\" in \"" << read.error << "\"";
    }
}

} // namespace
