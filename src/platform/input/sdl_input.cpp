/*
 * Translates queued SDL events into tracker calls and a few flags that are read after each Pump.
 * Fingers, the mouse and window sizes are converted to pixels with y pointing up before they reach
 * the tracker. m_fingers links SDL's device and finger pair to the small id used by the game, and
 * m_mouseDown reserves id 0 in the same numbering. Pressed keys last for one Pump, while held
 * keys, the quit request and the size carry over.
 */
#include "platform/input/sdl_input.h"

#include "platform/core/log.h"
#include "platform/input/touch_tracker.h"

#include <SDL.h>
#include <algorithm>
#include <string>
#include <utility>

namespace Engine {
namespace {

// The mouse plays the first finger on the desktop.
constexpr int kMouseFinger = 0;

} // namespace

SdlInput::SdlInput(SDL_Window* window)
    : m_window(window), m_width(Screen::width()), m_height(Screen::height()) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
        // Remembered so that the destructor quits the subsystem only if this object started it.
        m_eventsStarted = true;
    } else {
        Log::Error(std::string("SDL events could not be started: ") + SDL_GetError());
    }
    if (window != nullptr) {
        // The current screen size is passed as the fallback, so it stays in force if the window
        // reports nothing usable.
        ReadSize(window, m_width, m_height);
    }
}

SdlInput::~SdlInput() {
    if (m_eventsStarted) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

// Window units and pixels differ on high-density displays: a window of 540x960 units with
// 1080x1920 pixels gives a scale of 2 on both axes. With no window, both pairs hold the fallback
// and the scale is 1.
void SdlInput::ReadSize(SDL_Window* window, int fallbackWidth, int fallbackHeight) {
    int units[2] = {fallbackWidth, fallbackHeight};
    int pixels[2] = {fallbackWidth, fallbackHeight};
    if (window != nullptr) {
        SDL_GetWindowSize(window, &units[0], &units[1]);
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(window, &pixels[0], &pixels[1]);
#else
        SDL_GL_GetDrawableSize(window, &pixels[0], &pixels[1]);
#endif
    }
    if (units[0] < 1 || units[1] < 1 || pixels[0] < 1 || pixels[1] < 1) {
        return; // a minimised window reports nothing useful; keep the last size
    }
    m_width = pixels[0];
    m_height = pixels[1];
    m_pixelsPerUnitX = static_cast<float>(pixels[0]) / static_cast<float>(units[0]);
    m_pixelsPerUnitY = static_cast<float>(pixels[1]) / static_cast<float>(units[1]);
}

glm::vec2 SdlInput::FromWindow(float x, float y) const {
    // SDL's mouse y grows downwards, so it is scaled and then subtracted from the height: with
    // height 1920 and scale 2, y = 100 becomes 1720.
    return {x * m_pixelsPerUnitX, static_cast<float>(m_height) - y * m_pixelsPerUnitY};
}

glm::vec2 SdlInput::FromNormalized(float x, float y) const {
    // SDL gives finger positions as shares of the window, so the pixel size is enough and the unit
    // scale plays no part; y = 0.25 at height 960 becomes 720.
    return {x * static_cast<float>(m_width), (1.0f - y) * static_cast<float>(m_height)};
}

// Tries ids upwards from 0 and returns the first one in use by neither the mouse nor a finger.
// With fingers 0 and 2 down the next gets 1; with only the mouse held, the first finger also gets
// 1.
int SdlInput::FreeFingerId() const {
    for (int id = 0;; ++id) {
        const bool taken =
            (m_mouseDown && id == kMouseFinger) ||
            std::any_of(m_fingers.begin(), m_fingers.end(),
                        [id](const Finger& finger) { return finger.fingerId == id; });
        if (!taken) {
            return id;
        }
    }
}

// Matches the device as well as the id, so equal ids on two touch devices remain separate fingers.
// The pointer goes into m_fingers and is valid only until that vector changes.
SdlInput::Finger* SdlInput::Find(std::int64_t device, std::int64_t sdlId) {
    for (Finger& finger : m_fingers) {
        if (finger.device == device && finger.sdlId == sdlId) {
            return &finger;
        }
    }
    return nullptr;
}

void SdlInput::Pump(TouchTracker& tracker) {
    // Cleared before polling, so a key press is reported for a single Pump.
    m_keysDown.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Handle(event, tracker);
    }
}

void SdlInput::Handle(const SDL_Event& event, TouchTracker& tracker) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        m_quitRequested = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // Lifts are not delivered to a backgrounded app; end every touch now.
        tracker.CancelAll();
        m_leftHeld = m_rightHeld = false;
        // With the list empty, a late motion or lift of one of these fingers finds no entry and is
        // ignored.
        m_fingers.clear();
        m_mouseDown = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            SDL_Window* window =
                m_window != nullptr ? m_window : SDL_GetWindowFromID(event.window.windowID);
            // The size carried by the event serves as the fallback for when no window can be
            // found.
            ReadSize(window, event.window.data1, event.window.data2);
        }
        break;
    case SDL_KEYUP:
    case SDL_KEYDOWN: {
        const bool held = event.type == SDL_KEYDOWN;
        switch (event.key.keysym.sym) {
        case SDLK_LEFT:
        case SDLK_a:
            // Steering keys return before the repeat check and never enter m_keysDown; an
            // auto-repeat just sets the flag to true again.
            m_leftHeld = held;
            return;
        case SDLK_RIGHT:
        case SDLK_d:
            m_rightHeld = held;
            return;
        default:
            break;
        }
        // Lifts and auto-repeats stop here, so holding a key counts as one press.
        if (!held || event.key.repeat != 0) {
            break;
        }
        Key key;
        switch (event.key.keysym.sym) {
        case SDLK_SPACE:
            key = Key::Space;
            break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            key = Key::Escape;
            break;
        default:
            return;
        }
        // Escape and the back button map to the same Key, so pressing both within one Pump still
        // lists it once.
        if (std::find(m_keysDown.begin(), m_keysDown.end(), key) == m_keysDown.end()) {
            m_keysDown.push_back(key);
        }
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& touch = event.tfinger;
        if (touch.touchId == SDL_MOUSE_TOUCHID) {
            break; // SDL's copy of the mouse; the mouse itself is handled below
        }
        const glm::vec2 position = FromNormalized(touch.x, touch.y);
        Finger* finger = Find(touch.touchId, touch.fingerId);
        if (event.type == SDL_FINGERDOWN) {
            if (finger == nullptr) {
                m_fingers.push_back({touch.touchId, touch.fingerId, FreeFingerId()});
                // Taken after push_back, which may move the whole vector to new storage.
                finger = &m_fingers.back();
            }
            tracker.Down(finger->fingerId, position);
        } else if (finger == nullptr) {
            break; // went down before we listened
        } else if (event.type == SDL_FINGERMOTION) {
            tracker.Move(finger->fingerId, position);
        } else {
            // The tracker is told first because erase invalidates `finger`. Once the entry is gone
            // its id is free, and a finger landing later in the same Pump can receive it.
            tracker.Up(finger->fingerId, position);
            m_fingers.erase(m_fingers.begin() + (finger - m_fingers.data()));
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse events that SDL makes from fingers would count each finger twice.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            break;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            // A finger that went down first may already hold id 0, and two sources feeding one id
            // would mix their positions.
            const bool fingerHoldsId =
                std::any_of(m_fingers.begin(), m_fingers.end(),
                            [](const Finger& finger) { return finger.fingerId == kMouseFinger; });
            if (m_mouseDown || fingerHoldsId) {
                break; // a real finger has the id; the touch wins
            }
            m_mouseDown = true;
            tracker.Down(kMouseFinger, FromWindow(static_cast<float>(event.button.x),
                                                  static_cast<float>(event.button.y)));
        } else if (m_mouseDown) {
            // Reached only for a press that was accepted above; the release of a refused press has
            // no touch to end.
            m_mouseDown = false;
            tracker.Up(kMouseFinger, FromWindow(static_cast<float>(event.button.x),
                                                static_cast<float>(event.button.y)));
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion without the button held is hovering and makes no touch.
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown) {
            tracker.Move(kMouseFinger, FromWindow(static_cast<float>(event.motion.x),
                                                  static_cast<float>(event.motion.y)));
        }
        break;
    default:
        break;
    }
}

} // namespace Engine
