#include "app/game.h"

#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_device.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/stats.h"
#include "platform/core/system.h"
#include "platform/input/input_source.h"
#include "platform/net/http.h"
#include "platform/storage/settings_store.h"
#include "scenes/scene_list.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace App {

namespace {

using Clock = std::chrono::steady_clock;

// Web requests move on once per frame, before the frame's behaviours look at them.
class HttpPoller : public Engine::System {
public:
    void ReadInput(double) override { Engine::Http::Poll(); }
};

std::string FormatSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

void PrintStats(std::int64_t frames, Engine::Runtime& runtime, double simSeconds,
                double wallSeconds) {
    std::string line = "{\"frames\":" + std::to_string(frames) +
                       ",\"fixed_steps\":" + std::to_string(runtime.fixedStepCount()) +
                       ",\"sim_seconds\":" + FormatSeconds(simSeconds) +
                       ",\"wall_seconds\":" + FormatSeconds(wallSeconds);
    Engine::Stats::SetText("scene", runtime.activeScene().name());
    for (const auto& [name, value] : Engine::Stats::Snapshot()) {
        line += ",\"" + name + "\":" + value;
    }
    std::printf("%s}\n", line.c_str());
    std::fflush(stdout);
}

// The SDL window of a windowed run; closes cleanly however the run ends.
struct Window {
    SDL_Window* handle = nullptr;
    ~Window() {
        if (handle != nullptr) {
            SDL_DestroyWindow(handle);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

} // namespace

int Run(const Options& options) {
    Engine::Random::InitState(
        options.seedGiven ? options.seed
                          : static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));

    std::optional<Engine::TouchScript> script;
    if (!options.touchScript.empty()) {
        script = Engine::TouchScript::Load(options.touchScript);
        if (!script) {
            std::fprintf(stderr, "brimvale: cannot read touch script %s\n",
                         options.touchScript.c_str());
            return 2;
        }
    }

    Engine::Runtime runtime;
    Scenes::RegisterAll(runtime);
    const std::string first = options.scene.empty() ? runtime.scenes().front().name : options.scene;
    if (runtime.BuildIndexOf(first) < 0) {
        std::fprintf(stderr, "brimvale: no scene named %s\n", first.c_str());
        return 2;
    }

    const std::string settingsPath =
        options.settingsPath.empty() ? Engine::DefaultSettingsPath() : options.settingsPath;
    Engine::SetSettingsStore(settingsPath.empty() ? Engine::SettingsStore::OpenInMemory()
                                                  : Engine::SettingsStore::OpenFile(settingsPath));

    Window window;
    if (!options.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "brimvale: no window (%s); --headless runs without one\n",
                         SDL_GetError());
            return 1;
        }
        window.handle = SDL_CreateWindow("Brimvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         540, 960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window.handle == nullptr) {
            std::fprintf(stderr, "brimvale: no window (%s); --headless runs without one\n",
                         SDL_GetError());
            return 1;
        }
    }
    Engine::AudioDevice::Open(options.headless ? Engine::AudioDevice::Mode::Silent
                                               : Engine::AudioDevice::Mode::Auto);

    std::unique_ptr<Engine::InputSource> input =
        script          ? Engine::InputSource::FromScript(std::move(*script), window.handle)
        : window.handle ? Engine::InputSource::FromWindow(window.handle)
                        : Engine::InputSource::Silent();
    HttpPoller http;
    Engine::AudioClock audioClock;
    runtime.AddSystem(*input);
    runtime.AddSystem(http);
    runtime.AddSystem(audioClock);

    // The frame order itself is the runtime's (see runtime.h); the loop only feeds it time.
    runtime.LoadSceneNow(first);
    const auto wallStart = Clock::now();
    auto last = wallStart;
    std::int64_t frames = 0;
    double simSeconds = 0.0;
    while (!input->QuitRequested() && !Engine::Application::quitRequested() &&
           (options.frames < 0 || frames < options.frames)) {
        const auto now = Clock::now();
        const double dt = options.fixedDt > 0.0 ? options.fixedDt
                                                : std::chrono::duration<double>(now - last).count();
        last = now;
        runtime.Frame(dt);
        simSeconds += dt;
        ++frames;
        if (options.fixedDt <= 0.0) {
            // Until the renderer's vsync paces the window, hold the loop near 60 frames a second.
            std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
        }
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    if (options.stats) {
        PrintStats(frames, runtime, simSeconds, wallSeconds);
    }
    runtime.Shutdown();
    runtime.RemoveSystem(audioClock);
    runtime.RemoveSystem(http);
    runtime.RemoveSystem(*input);
    Engine::AudioDevice::Close();
    return 0;
}

} // namespace App
