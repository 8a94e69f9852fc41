// The game's entry point: flags, window or headless, the loop.

#include "app/options.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/stats.h"
#include "scenes/scene_list.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void PrintStats(std::int64_t frames, Engine::Runtime& runtime, double simSeconds,
                double wallSeconds) {
    std::string line = "{\"frames\":" + std::to_string(frames) +
                       ",\"fixed_steps\":" + std::to_string(runtime.fixedStepCount());
    char number[64];
    std::snprintf(number, sizeof number, "%.6f", simSeconds);
    line += ",\"sim_seconds\":" + std::string(number);
    std::snprintf(number, sizeof number, "%.6f", wallSeconds);
    line += ",\"wall_seconds\":" + std::string(number);
    Engine::Stats::SetText("scene", runtime.activeScene().name());
    for (const auto& [name, value] : Engine::Stats::Snapshot()) {
        line += ",\"" + name + "\":" + value;
    }
    std::printf("%s}\n", line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const App::ParseResult parsed =
        App::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "brimvale: %s\n%s", parsed.error.c_str(), App::Usage().c_str());
        return 2;
    }
    const App::Options& options = *parsed.options;
    if (options.help) {
        std::printf("%s", App::Usage().c_str());
        return 0;
    }

    Engine::Random::InitState(
        options.seedGiven ? options.seed
                          : static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));

    Engine::Runtime runtime;
    Scenes::RegisterAll(runtime);
    const std::string first = options.scene.empty() ? runtime.scenes().front().name : options.scene;
    if (runtime.BuildIndexOf(first) < 0) {
        std::fprintf(stderr, "brimvale: no scene named %s\n", first.c_str());
        return 2;
    }

    SDL_Window* window = nullptr;
    if (!options.headless) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "brimvale: no window (%s); try --headless\n", SDL_GetError());
            return 1;
        }
        window = SDL_CreateWindow("Brimvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540,
                                  960, SDL_WINDOW_RESIZABLE);
        if (window == nullptr) {
            std::fprintf(stderr, "brimvale: no window (%s); try --headless\n", SDL_GetError());
            SDL_Quit();
            return 1;
        }
    }

    runtime.LoadSceneNow(first);
    const auto wallStart = Clock::now();
    auto last = wallStart;
    std::int64_t frames = 0;
    double simSeconds = 0.0;
    bool quit = false;
    while (!quit && (options.frames < 0 || frames < options.frames)) {
        if (window != nullptr) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                quit = quit || event.type == SDL_QUIT;
            }
        }
        const auto now = Clock::now();
        const double dt = options.fixedDt > 0.0 ? options.fixedDt
                                                : std::chrono::duration<double>(now - last).count();
        last = now;
        runtime.Frame(dt);
        simSeconds += dt;
        ++frames;
        if (options.fixedDt <= 0.0) {
            std::this_thread::sleep_until(now + std::chrono::milliseconds(16));
        }
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    if (options.stats) {
        PrintStats(frames, runtime, simSeconds, wallSeconds);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    return 0;
}
