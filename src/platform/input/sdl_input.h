#pragma once
// Drains SDL's event queue into the touch rule. Real fingers keep small ids (the lowest free one
// when they go down, as phones number them); the left mouse button is finger 0, so the desktop
// plays with one finger. Positions become pixels with the origin at the lower left. SDL types stay
// in the .cpp; game code reads the result through Engine::Input and Engine::Screen.

#include "platform/input/input.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Engine {

class TouchTracker;

class SdlInput {
public:
    // Starts SDL's event subsystem for as long as this lives. `window` gives the first screen
    // size and the scale from window units to pixels; without one, the size is the current
    // Engine::Screen size until the first resize event.
    explicit SdlInput(SDL_Window* window = nullptr);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Handles every queued event: fingers and the mouse into `tracker`, keys, resizes and quit
    // requests kept here.
    void Pump(TouchTracker& tracker);

    // Keys that went down during the last Pump.
    const std::vector<Key>& KeysDown() const { return m_keysDown; }
    // The steering keys held now: left arrow or A, right arrow or D.
    bool LeftHeld() const { return m_leftHeld; }
    bool RightHeld() const { return m_rightHeld; }
    // The window was asked to close (stays true).
    bool QuitRequested() const { return m_quitRequested; }
    // Drawable size in pixels.
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    struct Finger {
        std::int64_t device;
        std::int64_t sdlId;
        int fingerId;
    };

    void Handle(const SDL_Event& event, TouchTracker& tracker);
    void ReadSize(SDL_Window* window, int fallbackWidth, int fallbackHeight);
    glm::vec2 FromWindow(float x, float y) const;
    glm::vec2 FromNormalized(float x, float y) const;
    int FreeFingerId() const;
    Finger* Find(std::int64_t device, std::int64_t sdlId);

    SDL_Window* m_window;
    bool m_eventsStarted = false;
    int m_width;
    int m_height;
    float m_pixelsPerUnitX = 1.0f; // window units (mouse) to pixels
    float m_pixelsPerUnitY = 1.0f;
    bool m_mouseDown = false;
    bool m_quitRequested = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    std::vector<Finger> m_fingers;
    std::vector<Key> m_keysDown;
};

} // namespace Engine
