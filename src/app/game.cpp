/*
 * Builds one run of the game from its flags, plays it and reports how it went. The flags, and the
 * files and names they give, are checked first, so a bad value ends the run before a window opens.
 * The engine, an optional driver and the recorders then join the runtime as systems around a loop
 * that feeds it time until a limit, a quit or a signal. Teardown goes the other way: systems leave
 * the runtime, reports are written while the engine still stands, then audio and the settings
 * store close.
 */
#include "app/game.h"

#include "app/autoplay.h"
#include "app/novice_driver.h"
#include "app/replay_session.h"
#include "app/trace.h"
#include "app/trace_map.h"
#include "front_end/global_variables.h"
#include "platform/audio/audio_device.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/stats.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/input_source.h"
#include "platform/os/os.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/replay/frame_clock.h"
#include "platform/run/run_systems.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/ui_system.h"
#include "scenes/drive/drive_scene.h"
#include "scenes/scene_list.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace App {

namespace {

using Clock = std::chrono::steady_clock;

// Settings writes a lock held back, and a first read it delayed, are tried again between frames.
class SettingsRetry : public Engine::System {
public:
    void SafePoint() override { Engine::Settings().Retry(); }
};

// --seconds counts game time; while a pop-up or an advert holds it still, clock time counts, so
// a bounded run ends whatever screen it stands on.
bool SecondsUp(double seconds) {
    // With a limit of 30 and a pop-up holding game time at 12, the run ends once unscaled time
    // reaches 30, or at once if it is already past that.
    return Engine::Time::time() >= seconds ||
           (Engine::Time::timeScale() == 0.0f && Engine::Time::unscaledTime() >= seconds);
}

std::string FormatSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// Prints one JSON object on a single line. Snapshot values go in without quotes, so they must
// already be JSON text; the scene name is set before the snapshot is taken so that it is among
// them.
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
    // A piped stdout is block buffered; the flush hands the line to its reader now rather than at
    // exit.
    std::fflush(stdout);
}

// Checked at the start, so a long run does not end in a file it cannot write.
bool WritableFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "shot.png" has no parent path and stands for the working folder, while
    // "out/shot.png" gives "out".
    if (folder.empty()) {
        folder = ".";
    }
    // With an error code to fill, a path that cannot be looked up counts as no folder instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) {
        Engine::Log::Error("Cannot write " + path);
        return false;
    }
    return true;
}

// What the loop hands back for the exit report. simSeconds adds up the clock's steps and
// wallSeconds is real time, so 600 frames at a fixed 0.02 s count 12 simulated seconds however
// quickly they ran.
struct LoopFigures {
    std::int64_t frames = 0;
    double simSeconds = 0.0;
    double wallSeconds = 0.0;
    bool screenshotFailed = false;
};

// Frames until the run is done. The frame order itself is the runtime's (runtime.h); the loop
// only feeds it time, saves the pictures asked for, and presents.
LoopFigures RunFrames(Engine::Runtime& runtime, Engine::RunSystems& engine,
                      Engine::FrameClock& clock, Engine::GlContext* context, SDL_Window* window,
                      const Options& options) {
    const bool pictures = AsksForPictures(options);
    // Taken after Run has loaded the first scene, so that load is not part of the wall time.
    const auto wallStart = Clock::now();
    clock.Start();
    LoopFigures loop;
    // Asked before each frame and again after the frame is counted. A negative frame or second
    // limit means no limit; a frame limit of 0 ends the run before its first frame, and so without
    // a picture.
    auto finished = [&] {
        return engine.input().QuitRequested() || Engine::Application::quitRequested() ||
               Engine::Os::StopRequested() || clock.Finished() ||
               (options.frames >= 0 && loop.frames >= options.frames) ||
               (options.seconds >= 0.0 && SecondsUp(options.seconds));
    };
    while (!finished()) {
        const auto now = Clock::now();
        const double dt = clock.Next();
        runtime.Frame(dt);
        loop.simSeconds += dt;
        ++loop.frames;
        // With a limit of 3 frames, the count reaches 3 just above, so the third frame is
        // recognised as the last while its picture can still be read. A periodic picture due on
        // that same frame gives way to the final one.
        if (finished() && !options.screenshot.empty()) {
            // Before presenting.
            loop.screenshotFailed = !engine.renderer().SaveScreenshotPng(options.screenshot);
        } else if (options.screenshotEvery > 0 && loop.frames % options.screenshotEvery == 0) {
            engine.renderer().SaveScreenshotPng(FramePicturePath(options.screenshot, loop.frames));
        }
        if (context != nullptr && pictures) {
            context->SwapBuffers(); // vsync paces a window
        }
        // A swap that waited for vsync normally takes the frame past 4 ms, so a shorter one in a
        // window means nothing paced it. A frame done in 3 ms then sleeps for about 13.7 ms. One
        // already over 16.667 ms does not sleep, and a clock that is not real time runs flat out.
        if (clock.RealTime() &&
            (window == nullptr || Clock::now() - now < std::chrono::milliseconds(4))) {
            // No vsync to wait for: hold the loop near 60 frames a second.
            std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
        }
    }
    loop.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    return loop;
}

} // namespace

// `given` serves only to open the session and derive the options; from there on read `options`,
// since the session may answer with different values.
int Run(const Options& given, Engine::System* probe) {
    ReplaySession session;
    if (!session.Open(given, given.settingsPath.empty() ? Engine::DefaultSettingsPath()
                                                        : given.settingsPath)) {
        return 2;
    }
    const Options options = session.RunOptions(given);
    Engine::Os::StopOnTerminationSignals();
    // Without a given seed, the low 32 bits of the steady clock's tick count are used, so runs
    // normally differ.
    Engine::Random::InitState(
        options.seedGiven ? options.seed
                          : static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));
    // The request lives outside this function, so one left by an earlier run in the same process
    // would stop the loop before its first frame.
    Engine::Application::ClearQuitRequest();
    if (!options.configUrl.empty() && !GlobalVariables::SetApiUrlOverride(options.configUrl)) {
        std::fprintf(stderr, "brimvale: --config-url %s is not an address the game can fetch\n",
                     options.configUrl.c_str());
        return 2;
    }

    std::optional<Engine::TouchScript> script;
    if (!options.touchScript.empty()) {
        script = Engine::TouchScript::Load(options.touchScript);
        if (!script) {
            std::fprintf(stderr, "brimvale: cannot read touch script %s\n",
                         options.touchScript.c_str());
            return 2;
        }
    }

    for (const std::string* output : {&options.screenshot, &options.dumpUi}) {
        if (!output->empty() && !WritableFolderOf(*output)) {
            std::fprintf(stderr, "brimvale: cannot write %s: its folder is missing or read-only\n",
                         output->c_str());
            return 2;
        }
    }

    Trace trace;
    if (!options.trace.empty() && !trace.Open(options.trace)) {
        std::fprintf(stderr, "brimvale: cannot write the trace %s\n", options.trace.c_str());
        return 2;
    }

    Engine::Runtime runtime;
    Scenes::RegisterAll(runtime);
    Scenes::SetTestHoleInterval(options.cutEvery);
    // Registration has to come first: the default is the first scene registered, and the name is
    // looked up among them.
    const std::string first = options.scene.empty() ? runtime.scenes().front().name : options.scene;
    if (runtime.BuildIndexOf(first) < 0) {
        std::fprintf(stderr, "brimvale: no scene named %s\n", first.c_str());
        return 2;
    }

    // The session is offered the clock the flags ask for, and whatever it returns drives the loop;
    // null ends the run.
    std::unique_ptr<Engine::FrameClock> clock =
        session.Clock(options.fixedDt > 0.0 ? Engine::FrameClock::Fixed(options.fixedDt)
                                            : Engine::FrameClock::Wall(),
                      options, first);
    if (!clock) {
        return 2;
    }

    const std::string settingsPath =
        options.settingsPath.empty() ? Engine::DefaultSettingsPath() : options.settingsPath;
    std::error_code notAFolder;
    if (!options.settingsPath.empty() && std::filesystem::is_directory(settingsPath, notAFolder)) {
        std::fprintf(stderr, "brimvale: --settings %s is a folder, not a settings file\n",
                     settingsPath.c_str());
        return 2;
    }
    // The path can be empty here only when the default path is; settings then live in memory.
    Engine::SetSettingsStore(settingsPath.empty() ? Engine::SettingsStore::OpenInMemory()
                                                  : Engine::SettingsStore::OpenFile(settingsPath));

    // A window needs GL; headless runs draw offscreen when they can, and only cull when not.
    std::unique_ptr<Engine::GlContext> context =
        !options.headless   ? Engine::GlContext::CreateWindow("Brimvale")
        : options.width > 0 ? Engine::GlContext::CreateHeadless(options.width, options.height)
                            : Engine::GlContext::CreateHeadless();
    // Only a windowed run needs a context. A headless one goes on with a null pointer, which is
    // why later uses test it.
    if (!options.headless && !context) {
        std::fprintf(stderr,
                     "brimvale: no window with OpenGL ES 3.1; --headless runs without one\n");
        return 1;
    }
    SDL_Window* window =
        context && context->IsWindow() ? SDL_GetWindowFromID(context->WindowId()) : nullptr;
    if (context) {
        Engine::Screen::SetSize(context->Width(), context->Height());
    }
    bool outputFailed = false; // a file the flags asked for could not be written
    Engine::AudioDevice::Open(options.headless ? Engine::AudioDevice::Mode::Silent
                                               : Engine::AudioDevice::Mode::Auto);
    {
        // This block's end destroys the engine and its systems before the audio device and
        // settings store are closed below.
        SettingsRetry settingsRetry;
        runtime.AddSystem(settingsRetry);
        // The context is only lent and outlives the engine. For input, a replay wins over a touch
        // script, a script over the window, and with none of them the input is silent.
        Engine::RunSystems engine(
            runtime,
            {.context = context.get(),
             .input = session.Replaying() ? session.ReplayInput(window)
                      : script ? Engine::InputSource::FromScript(std::move(*script), window)
                      : window ? Engine::InputSource::FromWindow(window)
                               : Engine::InputSource::Silent()});
        session.Attach(engine.input(), engine.ads());
        const bool pictures = AsksForPictures(options);
        engine.renderer().SetDrawing(pictures);
        // Last in the frame: they read what the frame's hooks did.
        std::unique_ptr<Driver> autoplay;
        // The driver keeps a reference to the engine's touch tracker, so it is declared after the
        // engine and destroyed before it.
        if (options.autoplay) {
            if (options.novice) {
                autoplay = std::make_unique<NoviceDriver>(engine.input().Tracker(), options.seed);
            } else {
                autoplay = std::make_unique<Autoplay>(engine.input().Tracker());
            }
            autoplay->quitAfterAttempts = options.attempts;
            runtime.AddSystem(*autoplay);
        }
        if (!options.trace.empty()) {
            runtime.AddSystem(trace);
        }
        if (probe != nullptr) {
            runtime.AddSystem(*probe);
        }
        std::optional<TraceMap> traceMap;
        if (!options.traceMap.empty()) {
            // Built in place inside the optional, so the reference the runtime gets stays valid
            // until the removal below.
            runtime.AddSystem(traceMap.emplace(options.traceMap));
        }

        // Loaded only once the systems have joined, so they are in place from the first scene on.
        runtime.LoadSceneNow(first);
        const LoopFigures loop = RunFrames(runtime, engine, *clock, context.get(), window, options);
        outputFailed = loop.screenshotFailed;
        // These systems are locals of this block while the runtime outlives it, so each must be
        // taken out before it is destroyed. A new system added above needs its removal here.
        if (autoplay) {
            runtime.RemoveSystem(*autoplay);
        }
        if (!options.trace.empty()) {
            runtime.RemoveSystem(trace);
        }
        if (probe != nullptr) {
            runtime.RemoveSystem(*probe);
        }
        if (traceMap) {
            traceMap->Finish();
            runtime.RemoveSystem(*traceMap);
        }
        runtime.RemoveSystem(settingsRetry);
        // The dump is taken while the engine and the scene's interface still exist. A failed write
        // does not stop the remaining steps; it only changes the exit code.
        if (!options.dumpUi.empty() && !WriteText(options.dumpUi, Engine::Ui::DumpJson())) {
            outputFailed = true;
        }
        if (!session.Close()) {
            outputFailed = true;
        }
        if (options.stats) {
            PrintStats(loop.frames, runtime, loop.simSeconds, loop.wallSeconds);
        }
    }
    Engine::AudioDevice::Close();
    Engine::SetSettingsStore(nullptr); // saves what a lock still held back
    return outputFailed ? 2 : 0;
}

} // namespace App
