/*
 * Feeds made-up argument lists to the command-line parser and checks what comes back. The result
 * carries the options, which may be absent, and an error text: tests that expect success assert
 * the options first and print the error if there are none, while the refusal test wants no options
 * and a text that says something. Two helpers beside the parser are covered too, one that decides
 * whether pictures are drawn and one that puts a frame number into a picture's name.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using App::ParseOptions;

TEST(OptionsTest, ReadsEveryFlag) {
    // One command line carries all these flags, so the test also shows that they get along. The
    // size passes because --headless stands in the same list; without it the same "64x96" is
    // refused in the next test.
    const App::ParseResult result = ParseOptions({"--headless",
                                                  "--frames",
                                                  "120",
                                                  "--fixed-dt",
                                                  "0.02",
                                                  "--seed",
                                                  "7",
                                                  "--scene",
                                                  "Drive",
                                                  "--stats",
                                                  "--touch-script",
                                                  "t.txt",
                                                  "--screenshot",
                                                  "s.png",
                                                  "--autoplay",
                                                  "--settings",
                                                  "s.db",
                                                  "--seconds",
                                                  "4.5",
                                                  "--config-url",
                                                  "http://127.0.0.1:9/c.json",
                                                  "--dump-ui",
                                                  "ui.json",
                                                  "--size",
                                                  "64x96"});
    // ASSERT leaves the test here when parsing failed, so the absent options are not dereferenced
    // below.
    ASSERT_TRUE(result.options) << result.error;
    const App::Options& o = *result.options;
    EXPECT_TRUE(o.headless && o.stats && o.autoplay && o.seedGiven);
    EXPECT_EQ(o.frames, 120);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.scene, "Drive");
    EXPECT_EQ(o.touchScript, "t.txt");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.settingsPath, "s.db");
    EXPECT_DOUBLE_EQ(o.seconds, 4.5);
    EXPECT_EQ(o.configUrl, "http://127.0.0.1:9/c.json");
    EXPECT_EQ(o.dumpUi, "ui.json");
    EXPECT_EQ(o.width, 64);
    EXPECT_EQ(o.height, 96);
}

TEST(OptionsTest, RefusesUnknownFlagsAndBadValues) {
    // Each inner list is a whole command line that must fail by itself. A number has to be valid
    // to its last character: "12x" starts well and is still refused. The seed 99999999999 lies
    // above 4294967295, the largest unsigned 32-bit value. "nan" needs its own row because every
    // ordered comparison with it is false, so a check that merely rejects values below or above a
    // range would let it through.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--frames", ""},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "nan"},
        {"--fixed-dt", "inf"},
        {"--fixed-dt", "2"},
        {"--seed", "-3"},
        {"--seed", "99999999999"},
        {"--scene"},
        {"--touch-script"},
        {"headless"},
        // Pictures of every Nth frame need a whole N and a name to number.
        {"--screenshot", "s.png", "--screenshot-every", "0"},
        {"--screenshot", "s.png", "--screenshot-every", "2.5"},
        {"--screenshot-every", "4"},
        // A frame so short that a bounded run would never end.
        {"--fixed-dt", "1e-9"},
        {"--fixed-dt", "1e-300"},
        // Addresses the configuration cannot be fetched from.
        {"--config-url", "ftp://h/c.json"},
        {"--config-url", "gopher://h/c"},
        {"--config-url", "dict://h/c"},
        {"--config-url", "h/c.json"},
        {"--config-url", "http:h/c.json"},
        // The recording decides what a replay plays.
        {"--replay", "r.replay", "--seed", "1"},
        {"--replay", "r.replay", "--autoplay"},
        {"--replay", "r.replay", "--touch-script", "t.txt"},
        {"--replay", "r.replay", "--fixed-dt", "0.02"},
        {"--replay"},
        {"--partial"}, // only a replay can be cut short
        {"--attempts", "0"},
        {"--autoplay", "pro"},
        {"--headless", "--size", "64"},
        {"--headless", "--size", "0x96"},
        {"--headless", "--size", "64x-1"},
        {"--headless", "--size", "64x5000"},
        {"--headless", "--size", "x96"},
        {"--size", "64x96"}, // a window is the user's to size
    };
    for (const auto& arguments : bad) {
        const App::ParseResult result = ParseOptions(arguments);
        // EXPECT lets the loop go on after a failure, so one run reports every bad row. The label
        // is just the first argument: rows that start with the same flag, such as the --fixed-dt
        // ones, print alike.
        EXPECT_FALSE(result.options) << arguments.front();
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(OptionsTest, PicturesAreDrawnOnlyWhereSomeoneLooks) {
    // The two flags are separate answers. Headless alone turns pictures off, but asking for a
    // screenshot turns them on again without opening a window. --no-render implies headless, as
    // its row expects true with no --headless given.
    const struct {
        std::vector<std::string> flags;
        bool headless;
        bool pictures;
    } cases[] = {
        {{}, false, true},
        {{"--headless"}, true, false},
        {{"--headless", "--screenshot", "s.png"}, true, true},
        {{"--no-render"}, true, false},
        {{"--headless", "--no-render", "--frames", "3"}, true, false},
    };
    for (const auto& c : cases) {
        const App::ParseResult result = ParseOptions(c.flags);
        ASSERT_TRUE(result.options) << result.error;
        EXPECT_EQ(result.options->headless, c.headless) << testing::PrintToString(c.flags);
        EXPECT_EQ(App::AsksForPictures(*result.options), c.pictures)
            << testing::PrintToString(c.flags);
    }
    // A picture cannot be both asked for and refused.
    EXPECT_FALSE(ParseOptions({"--no-render", "--screenshot", "s.png"}).options);
}

TEST(OptionsTest, EveryNthFramePictureIsNumberedBeforeTheExtension) {
    const App::ParseResult result =
        ParseOptions({"--headless", "--screenshot", "out/run.png", "--screenshot-every", "4"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_EQ(result.options->screenshotEvery, 4);
    // The number is padded with zeros to six digits, so 120 becomes 000120 and the names sort in
    // frame order. In the second path the dot belongs to the directory "out.d", not to an
    // extension, so the number goes at the very end instead of splitting the directory's name.
    EXPECT_EQ(App::FramePicturePath("out/run.png", 120), "out/run_000120.png");
    EXPECT_EQ(App::FramePicturePath("out.d/run", 8), "out.d/run_000008");
}

// The driver's name after --autoplay is optional, so the next flag is never taken for one.
TEST(OptionsTest, AutoplayTakesAnOptionalDriver) {
    struct Case {
        std::vector<std::string> arguments;
        bool novice;
    };
    // With no name, or with another flag in its place, the driver is the expert, the same as when
    // "expert" is spelled out. The last row shows that parsing goes on properly after a name has
    // been taken.
    const Case cases[] = {
        {{"--autoplay"}, false},
        {{"--autoplay", "--stats"}, false},
        {{"--autoplay", "expert"}, false},
        {{"--autoplay", "novice", "--attempts", "1"}, true},
    };
    for (const Case& c : cases) {
        const App::ParseResult result = ParseOptions(c.arguments);
        ASSERT_TRUE(result.options) << result.error;
        EXPECT_TRUE(result.options->autoplay);
        EXPECT_EQ(result.options->novice, c.novice) << c.arguments.back();
    }
    EXPECT_EQ(ParseOptions({"--autoplay", "novice", "--attempts", "3"}).options->attempts, 3);
}

TEST(OptionsTest, NoFlagsRunUntilClosed) {
    const App::ParseResult result = ParseOptions({});
    ASSERT_TRUE(result.options);
    // -1 stands for no frame limit and can come only from the default, since "--frames -1" is
    // refused above.
    EXPECT_EQ(result.options->frames, -1);
    EXPECT_FALSE(result.options->headless);
}

} // namespace
