/*
 * Turns one of several input origins (an SDL window, a touch script, recorded frames or nothing)
 * into the frame published through Input and Screen. The factories choose the origin by which
 * members they fill, and ReadFrame branches on those. Live and scripted touches go through
 * m_tracker, whose EndFrame yields the frame's list, while recorded frames bypass that tracker.
 * The screen size is updated before the touches are published, so readers see both from the same
 * frame.
 */
#include "platform/input/input_source.h"

#include "platform/input/sdl_input.h"

#include <utility>

namespace Engine {

// No script passes through here: moving an empty optional trips g++ 12's -Wmaybe-uninitialized
// in optimised sanitizer builds.
InputSource::InputSource(std::unique_ptr<SdlInput> sdl) : m_sdl(std::move(sdl)) {}

InputSource::~InputSource() = default;

std::unique_ptr<InputSource> InputSource::FromWindow(SDL_Window* window) {
    return std::unique_ptr<InputSource>(new InputSource(std::make_unique<SdlInput>(window)));
}

std::unique_ptr<InputSource> InputSource::FromScript(TouchScript script, SDL_Window* window) {
    std::unique_ptr<SdlInput> sdl;
    if (window != nullptr) {
        sdl = std::make_unique<SdlInput>(window);
    }
    std::unique_ptr<InputSource> source(new InputSource(std::move(sdl)));
    source->m_script.emplace(std::move(script));
    return source;
}

std::unique_ptr<InputSource> InputSource::Silent() {
    return std::unique_ptr<InputSource>(new InputSource(nullptr));
}

std::unique_ptr<InputSource> InputSource::FromFrames(std::function<const InputFrame*()> next,
                                                     SDL_Window* window) {
    std::unique_ptr<SdlInput> sdl;
    if (window != nullptr) {
        sdl = std::make_unique<SdlInput>(window);
    }
    std::unique_ptr<InputSource> source(new InputSource(std::move(sdl)));
    // A non-empty function here is what sends ReadFrame down the recorded path.
    source->m_frames = std::move(next);
    return source;
}

void InputSource::SetObserver(std::function<void(const InputFrame&)> observer) {
    m_observer = std::move(observer);
}

void InputSource::ReadRecorded() {
    if (m_sdl != nullptr) {
        // The window's queue is still drained during a replay, because quit requests arrive
        // through it; the touches end up in a tracker that nobody reads.
        m_sdl->Pump(m_dropped);
        m_dropped.EndFrame();
    }
    const InputFrame* frame = m_frames();
    if (frame == nullptr) {
        // Without a recorded frame the touches and keys are cleared, but the screen size and the
        // quit flag stay as they were.
        Input::SetFrame({}, {});
        return;
    }
    if (frame->width != Screen::width() || frame->height != Screen::height()) {
        Screen::SetSize(frame->width, frame->height);
    }
    // Stays set once a frame has asked to quit, even if later frames do not.
    m_framesQuit = m_framesQuit || frame->quit;
    Input::SetFrame(frame->touches, frame->keysDown);
}

void InputSource::ReadFrame(double unscaledTime) {
    if (m_frames) {
        ReadRecorded();
        return;
    }
    std::vector<Key> keysDown;
    if (m_sdl != nullptr) {
        if (m_script) {
            // m_keyDrag is not updated on this branch, so held steering keys add no finger to a
            // scripted run.
            m_sdl->Pump(m_dropped);
            m_dropped.EndFrame();
        } else {
            m_sdl->Pump(m_tracker);
            // Runs after Pump, so it sees the keys as they are held now, and before EndFrame, so
            // its finger joins this frame's list.
            m_keyDrag.Update(
                m_sdl->LeftHeld(), m_sdl->RightHeld(),
                {static_cast<float>(m_sdl->Width()), static_cast<float>(m_sdl->Height())},
                m_tracker);
        }
        keysDown = m_sdl->KeysDown();
        if (m_sdl->Width() != Screen::width() || m_sdl->Height() != Screen::height()) {
            Screen::SetSize(m_sdl->Width(), m_sdl->Height());
        }
    }
    if (m_script) {
        m_script->FeedUntil(unscaledTime, m_tracker);
    }
    std::vector<Touch> touches = m_tracker.EndFrame();
    if (m_observer) {
        // The observer gets copies and must run before the moves below, which give both lists
        // away.
        m_observer({touches, keysDown, Screen::width(), Screen::height(), QuitRequested()});
    }
    Input::SetFrame(std::move(touches), std::move(keysDown));
}

bool InputSource::QuitRequested() const {
    return m_framesQuit || (m_sdl != nullptr && m_sdl->QuitRequested());
}

bool InputSource::ScriptFinished() const {
    return m_script && m_script->Finished();
}

} // namespace Engine
