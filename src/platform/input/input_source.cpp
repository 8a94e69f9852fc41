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

void InputSource::ReadFrame(double unscaledTime) {
    std::vector<Key> keysDown;
    if (m_sdl != nullptr) {
        if (m_script) {
            m_sdl->Pump(m_dropped);
            m_dropped.EndFrame();
        } else {
            m_sdl->Pump(m_tracker);
        }
        keysDown = m_sdl->KeysDown();
        if (m_sdl->Width() != Screen::width() || m_sdl->Height() != Screen::height()) {
            Screen::SetSize(m_sdl->Width(), m_sdl->Height());
        }
    }
    if (m_script) {
        m_script->FeedUntil(unscaledTime, m_tracker);
    }
    Input::SetFrame(m_tracker.EndFrame(), std::move(keysDown));
}

bool InputSource::QuitRequested() const {
    return m_sdl != nullptr && m_sdl->QuitRequested();
}

bool InputSource::ScriptFinished() const {
    return m_script && m_script->Finished();
}

} // namespace Engine
