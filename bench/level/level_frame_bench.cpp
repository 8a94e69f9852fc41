// The level "1" played headless at 540x960 by the autoplay driver, as the game binary runs it
// (App::Run with a probe that timestamps every frame), with a fixed 0.02 s step and a seed, so
// two runs play the same frames. Prints, from one run of each:
//   - the frame-time distribution of the level drawn (p50, p90, p99, max, share over 16.7 ms);
//   - frames with a hole cut against frames without one (medians), and against the frame after
//     each (what the cut itself costs: both draw the new pit, which most frames without do not);
//   - the reload of the level scene at each new attempt: the longest of the frame that loads it
//     and the two after it (the first physics step on the new plane);
//   - the first frame of a run started in the level against one started in the main menu;
//   - how much faster than real time the level plays headless when no picture is asked for.
// The drawn run writes its last frame to --screenshot FILE (default /tmp/level_frame_bench.png),
// so two builds can be compared on the same seeded frame.
//
// --frames-out FILE writes the drawn run's frames, one line each: milliseconds, main thread CPU
// milliseconds, cut, reload. The main thread's CPU time is printed beside the wall-clock figures:
// on a shared machine llvmpipe's threads wait for cores, and that waiting is the load's.
//
// --driver novice|expert picks the autoplay driver (novice by default: it steers from what the
// screen shows, as a player; the expert plays thousands of futures a second, which is its own
// cost, not the game's, and shows in the frame times).
//
// usage: level_frame_bench [--seconds S] [--seed N] [--screenshot FILE] [--frames-out FILE]
//                          [--driver novice|expert]

#include "app/game.h"
#include "app/options.h"
#include "platform/core/stats.h"
#include "platform/core/system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Joins the frame last. A frame runs from one ReadInput to the next, so each duration holds all
// of one frame: hooks, physics, drawing, a scene load at its safe point, the swap.
class FrameProbe final : public Engine::System {
public:
    struct Frame {
        double ms = 0.0;
        double cpuMs = 0.0;  // the main thread's own CPU time in it: what the load cannot add
        bool cut = false;    // a hole was cut in it
        bool reload = false; // a scene was unloaded (and the next loaded) at its end
    };

    void ReadInput(double) override {
        const auto now = Clock::now();
        const double cpu = ThreadCpuMs();
        const double holes = Engine::Stats::Get("holes_cut");
        if (m_started) {
            m_frames.push_back({Ms(m_last, now), cpu - m_lastCpu, holes > m_holes, m_unloaded});
        } else {
            m_firstStart = now;
        }
        m_started = true;
        m_unloaded = false;
        m_holes = holes;
        m_last = now;
        m_lastCpu = cpu;
    }
    void SceneUnloaded(Engine::Scene&) override { m_unloaded = true; }

    const std::vector<Frame>& frames() const { return m_frames; }
    Clock::time_point firstStart() const { return m_firstStart; }

private:
    bool m_started = false;
    bool m_unloaded = false;
    double m_holes = 0.0;
    Clock::time_point m_last{};
    double m_lastCpu = 0.0;
    Clock::time_point m_firstStart{};
    std::vector<Frame> m_frames;
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

App::Options LevelOptions(const std::string& scene, std::uint32_t seed, const std::string& tag) {
    App::Options options;
    options.headless = true;
    options.fixedDt = 0.02;
    options.seed = seed;
    options.seedGiven = true;
    options.scene = scene;
    options.settingsPath = "/tmp/level_frame_bench_" + tag + "_" + std::to_string(getpid()) + ".db";
    std::remove(options.settingsPath.c_str());
    return options;
}

struct Played {
    std::vector<FrameProbe::Frame> frames;
    double wallSeconds = 0.0;
    double firstFrameMs = 0.0; // from the run's start to the end of its first frame
};

Played Play(App::Options options) {
    FrameProbe probe;
    const auto start = Clock::now();
    App::Run(options, &probe);
    std::remove(options.settingsPath.c_str());
    Played played;
    played.frames = probe.frames();
    for (const FrameProbe::Frame& frame : played.frames) {
        played.wallSeconds += frame.ms / 1000.0; // the frames alone: no start-up, no tear-down
    }
    if (!played.frames.empty()) {
        played.firstFrameMs = Ms(start, probe.firstStart()) + played.frames.front().ms;
    }
    return played;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 60.0;
    std::uint32_t seed = 7;
    std::string screenshot = "/tmp/level_frame_bench.png";
    std::string framesOut;
    bool novice = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (flag == "--seed") {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (flag == "--screenshot") {
            screenshot = argv[i + 1];
        } else if (flag == "--frames-out") {
            framesOut = argv[i + 1];
        } else if (flag == "--driver" &&
                   (std::string(argv[i + 1]) == "novice" || std::string(argv[i + 1]) == "expert")) {
            novice = std::string(argv[i + 1]) == "novice";
        } else {
            std::fprintf(stderr,
                         "usage: level_frame_bench [--seconds S] [--seed N] "
                         "[--screenshot FILE] [--frames-out FILE] [--driver novice|expert]\n");
            return 2;
        }
    }

    // First frames, each from a cold start of its scene.
    App::Options menu = LevelOptions("MainMenu", seed, "menu");
    menu.frames = 2;
    menu.screenshot = "/tmp/level_frame_bench_menu.png";
    const Played menuStart = Play(menu);
    App::Options level = LevelOptions("1", seed, "start");
    level.frames = 2;
    level.screenshot = "/tmp/level_frame_bench_start.png";
    const Played levelStart = Play(level);

    // The level drawn: a picture is asked for.
    App::Options drawn = LevelOptions("1", seed, "drawn");
    drawn.autoplay = true;
    drawn.novice = novice;
    drawn.seconds = seconds;
    drawn.screenshot = screenshot;
    const Played play = Play(drawn);

    // The same level with no picture asked for.
    App::Options bare = LevelOptions("1", seed, "bare");
    bare.autoplay = true;
    bare.novice = novice;
    bare.seconds = seconds;
    const Played soak = Play(bare);

    if (!framesOut.empty()) {
        if (std::FILE* out = std::fopen(framesOut.c_str(), "w")) {
            for (const FrameProbe::Frame& frame : play.frames) {
                std::fprintf(out, "%.3f %.3f %d %d\n", frame.ms, frame.cpuMs, frame.cut ? 1 : 0,
                             frame.reload ? 1 : 0);
            }
            std::fclose(out);
        }
    }

    std::vector<double> all, cut, uncut, reloads, reloadsCpu, allCpu, cutCpu, uncutCpu;
    // A cut frame against the frame after it: both draw the new pit, which frames before it,
    // most frames without a cut, do not.
    std::vector<double> overNext, overNextCpu;
    const auto& frames = play.frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].cut && i + 1 < frames.size() && !frames[i + 1].cut && !frames[i + 1].reload &&
            !frames[i].reload) {
            overNext.push_back(frames[i].ms - frames[i + 1].ms);
            overNextCpu.push_back(frames[i].cpuMs - frames[i + 1].cpuMs);
        }
        all.push_back(frames[i].ms);
        allCpu.push_back(frames[i].cpuMs);
        (frames[i].cut ? cut : uncut).push_back(frames[i].ms);
        (frames[i].cut ? cutCpu : uncutCpu).push_back(frames[i].cpuMs);
        if (frames[i].reload) {
            double longest = 0.0;
            double longestCpu = 0.0;
            for (std::size_t j = i; j < std::min(frames.size(), i + 3); ++j) {
                longest = std::max(longest, frames[j].ms);
                longestCpu = std::max(longestCpu, frames[j].cpuMs);
            }
            reloads.push_back(longest);
            reloadsCpu.push_back(longestCpu);
        }
    }
    const auto over = std::count_if(all.begin(), all.end(), [](double ms) { return ms > 16.7; });
    const double simSeconds = 0.02 * static_cast<double>(frames.size());

    std::printf("Level \"1\" under --autoplay %s, headless 540x960, seed %u, %.0f s of game time\n",
                novice ? "novice" : "expert", seed, seconds);
    std::printf("frames %zu: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms; "
                "%.1f %% over 16.7 ms; %.2fx real time\n",
                all.size(), Percentile(all, 0.5), Percentile(all, 0.9), Percentile(all, 0.99),
                Percentile(all, 1.0),
                100.0 * static_cast<double>(over) / std::max<double>(1, all.size()),
                simSeconds / play.wallSeconds);
    std::printf("cut frames %zu: median %.2f ms, max %.2f ms; frames without: median %.2f ms; "
                "a cut adds %.2f ms\n",
                cut.size(), Percentile(cut, 0.5), Percentile(cut, 1.0), Percentile(uncut, 0.5),
                Percentile(cut, 0.5) - Percentile(uncut, 0.5));
    std::printf("main thread CPU: a cut adds %.2f ms (median %.2f against %.2f)\n",
                Percentile(cutCpu, 0.5) - Percentile(uncutCpu, 0.5), Percentile(cutCpu, 0.5),
                Percentile(uncutCpu, 0.5));
    std::printf("a cut frame against the frame after it (the pit drawn in both): median %+.2f ms, "
                "main thread CPU %+.2f ms\n",
                Percentile(overNext, 0.5), Percentile(overNextCpu, 0.5));
    std::printf("main thread CPU per frame: p50 %.2f ms, p99 %.2f ms\n", Percentile(allCpu, 0.5),
                Percentile(allCpu, 0.99));
    std::printf("reloads %zu: longest frame of a reload median %.2f ms, max %.2f ms; its main "
                "thread CPU median %.2f ms\n",
                reloads.size(), Percentile(reloads, 0.5), Percentile(reloads, 1.0),
                Percentile(reloadsCpu, 0.5));
    std::printf("first frame: level %.1f ms, main menu %.1f ms, ratio %.2f\n",
                levelStart.firstFrameMs, menuStart.firstFrameMs,
                levelStart.firstFrameMs / std::max(1e-9, menuStart.firstFrameMs));
    std::printf("no picture asked for: %zu frames, %.2f s wall, %.1fx real time\n",
                soak.frames.size(), soak.wallSeconds,
                0.02 * static_cast<double>(soak.frames.size()) / soak.wallSeconds);
    std::printf("last drawn frame: %s\n", screenshot.c_str());
    return 0;
}
