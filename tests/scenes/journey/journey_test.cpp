// The whole game from launch to quit, as a player taps it, headless: the binary runs with a
// touch script that is built step by step from its own UI dumps. Each step replays the script
// so far (same seed, fixed frame time, a fresh settings store: the same run every time), dumps
// the UI at the step's moment, and taps the middle of the button it names there.
//
// Journey: splash, menu, play (fade, loading scene, level), shop, a car bought with a rewarded
// advert that pays out, back to the level with that car in play, home, settings pop-up, exit
// pop-up, quit.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 0.02; // seconds per frame (--fixed-dt)

struct GameRun {
    int exitCode = -1;
    std::string output; // stdout and stderr: the log and the --stats line
    nlohmann::json ui;  // the --dump-ui array
};

class Journey {
public:
    Journey() : m_folder(fs::path(BRIMVALE_JOURNEY_DIR)) { fs::create_directories(m_folder); }

    // Runs the game with the script so far for `seconds` of frames (at most: a quit ends it).
    GameRun Play(double seconds) {
        const fs::path script = m_folder / "journey.touches";
        const fs::path settings = m_folder / "settings.db";
        const fs::path dump = m_folder / "ui.json";
        const fs::path out = m_folder / "output.txt";
        {
            std::ofstream file(script);
            file << "# Built by journey_test from the game's UI dumps.\n";
            for (const std::string& line : m_lines) {
                file << line << "\n";
            }
        }
        fs::remove(settings);
        fs::remove(dump);
        const int frames = static_cast<int>(seconds / kFrame + 0.5);
        // The runner is the emulator of a cross build, empty otherwise.
        const std::string command = std::string(BRIMVALE_RUNNER " \"") + BRIMVALE_BINARY +
                                    "\" --headless --fixed-dt 0.02 --seed 7 --stats --frames " +
                                    std::to_string(frames) + " --settings \"" + settings.string() +
                                    "\" --touch-script \"" + script.string() + "\" --dump-ui \"" +
                                    dump.string() + "\" > \"" + out.string() + "\" 2>&1";
        GameRun run;
        run.exitCode = std::system(command.c_str());
        std::ifstream output(out);
        std::stringstream text;
        text << output.rdbuf();
        run.output = text.str();
        std::ifstream ui(dump);
        if (ui) {
            run.ui = nlohmann::json::parse(ui, nullptr, false);
        }
        return run;
    }

    // The centre of the active button whose path ends in `name`, at the end of `run`.
    static std::optional<std::pair<float, float>> Find(const GameRun& run,
                                                       const std::string& name) {
        if (!run.ui.is_array()) {
            return std::nullopt;
        }
        for (const auto& entry : run.ui) {
            const std::string path = entry.value("path", "");
            const bool matches = path == name || (path.size() > name.size() &&
                                                  path.compare(path.size() - name.size() - 1,
                                                               name.size() + 1, "/" + name) == 0);
            if (matches && entry.value("isButton", false)) {
                const auto& rect = entry["rect"];
                return std::make_pair(rect["x"].get<float>() + rect["width"].get<float>() * 0.5f,
                                      rect["y"].get<float>() + rect["height"].get<float>() * 0.5f);
            }
        }
        return std::nullopt;
    }

    // Looks at the screen at `m_time`; taps `name` there and moves on by `then` seconds.
    void Tap(const std::string& name, double then) {
        const GameRun run = Play(m_time);
        const auto at = Find(run, name);
        ASSERT_TRUE(at) << "no button " << name << " on screen at " << m_time << " s; the log:\n"
                        << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000
                                                                      : 0);
        char down[96], up[96];
        std::snprintf(down, sizeof down, "%.2f began 0 %.1f %.1f", m_time, at->first, at->second);
        std::snprintf(up, sizeof up, "%.2f ended 0 %.1f %.1f", m_time + 0.1, at->first, at->second);
        m_lines.push_back(std::string("# ") + name);
        m_lines.push_back(down);
        m_lines.push_back(up);
        m_time += 0.1 + then;
    }
    double time() const { return m_time; }
    void Wait(double seconds) { m_time += seconds; }

private:
    fs::path m_folder;
    std::vector<std::string> m_lines;
    double m_time = 0.0;
};

// Positions of `lines` in `text`, in that order; false when one is missing or out of order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = text.find(line, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "\"" << line << "\" missing after offset " << from;
        }
        from = at + line.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(Journey, FromLaunchToQuitByTaps) {
    Journey journey;
    // Each wait is what the screen needs before the next tap; the level's are short because
    // every step replays the run so far, and the level is the dearest scene to draw.
    journey.Wait(2.0);                  // the splash fetches the bundled configuration and fades
    journey.Tap("PlayButton", 1.5);     // fade (gone 1.25 s later), loading scene, level
    journey.Tap("ShopButton", 0.5);     // the shop, at once
    journey.Tap("Car2", 5.5);           // a rewarded advert: it pays out after its 5 s countdown
    journey.Tap("Close", 0.5);          // the advert's close button
    journey.Tap("BackButton", 1.0);     // back to the level, with car 2
    journey.Tap("HomeButton", 1.0);     // an interstitial request, then the menu
    journey.Tap("SettingsButton", 0.8); // the pop-up's entrance takes 0.4 s
    journey.Tap("OkButton", 1.0);       // closes the settings pop-up
    journey.Tap("BackButton", 0.8);     // the exit pop-up
    journey.Tap("OkButton", 1.0);       // quit

    const double limit = journey.time() + 10.0;
    const GameRun run = journey.Play(limit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(InOrder(run.output, {"playerCar 0", "Back", "playerCar 2"}));
    EXPECT_NE(run.output.find("HandleRewardedAdRewarded event received for"), std::string::npos);
    EXPECT_EQ(run.output.find("OnFailded"), std::string::npos);
    EXPECT_NE(run.output.find("\"scene\":\"MainMenu\""), std::string::npos);
    // The exit pop-up's OK quit the game before the frame limit.
    const size_t frames = run.output.find("{\"frames\":");
    ASSERT_NE(frames, std::string::npos);
    EXPECT_LT(std::stoi(run.output.substr(frames + 10)), static_cast<int>(limit / kFrame) - 100);
}

} // namespace
