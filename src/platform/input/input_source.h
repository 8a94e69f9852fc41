#pragma once
// Where the frame's input comes from. The app makes one at start-up and the runtime calls it
// first in every frame (as a System, or through ReadFrame); it publishes the frame's touches,
// keys and screen size to Engine::Input and Engine::Screen before any behaviour runs.

#include "platform/core/system.h"
#include "platform/input/input.h"
#include "platform/input/input_frame.h"
#include "platform/input/key_drag.h"
#include "platform/input/touch_script.h"
#include "platform/input/touch_tracker.h"

#include <functional>
#include <memory>
#include <optional>

struct SDL_Window;

namespace Engine {

class SdlInput;

class InputSource : public System {
public:
    // SDL fingers, the mouse as finger 0, the steering keys as one more finger (KeyDrag), keys,
    // window resizes and quit requests.
    static std::unique_ptr<InputSource> FromWindow(SDL_Window* window);
    // Touches from the script, at the unscaled time each frame is read (seconds since start).
    // With a window, SDL still gives keys, resizes and quit requests, but its own touches are
    // dropped so a replay is the same on every run. Also usable headless (no window).
    static std::unique_ptr<InputSource> FromScript(TouchScript script,
                                                   SDL_Window* window = nullptr);
    // No input at all: every frame has no touches and no keys (headless runs without a script).
    static std::unique_ptr<InputSource> Silent();
    // Recorded frames: each frame publishes what `next` gives (null: an empty frame). With a
    // window, SDL's touches and keys are dropped; closing the window still quits.
    static std::unique_ptr<InputSource> FromFrames(std::function<const InputFrame*()> next,
                                                   SDL_Window* window = nullptr);

    ~InputSource() override;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // Reads everything that happened since the last call and publishes it as this frame.
    void ReadFrame(double unscaledTime);
    void ReadInput(double unscaledTime) override { ReadFrame(unscaledTime); }

    bool QuitRequested() const;
    // Every line of the script has been played (false without a script).
    bool ScriptFinished() const;
    // Synthetic touches (the autoplay driver) go in here and join the next frame's list.
    TouchTracker& Tracker() { return m_tracker; }
    // Sees every frame as published (a recording).
    void SetObserver(std::function<void(const InputFrame&)> observer);

private:
    explicit InputSource(std::unique_ptr<SdlInput> sdl);

    std::unique_ptr<SdlInput> m_sdl;
    std::optional<TouchScript> m_script;
    TouchTracker m_tracker;
    TouchTracker m_dropped; // SDL's touches while a script drives
    std::function<const InputFrame*()> m_frames;
    bool m_framesQuit = false; // a recorded frame quit
    std::function<void(const InputFrame&)> m_observer;

    void ReadRecorded();
    KeyDrag m_keyDrag;
};

} // namespace Engine
