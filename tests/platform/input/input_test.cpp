/*
 * Follows input from its sources to the static facade that game code reads. Scripts, synthetic
 * touches and SDL events feed a touch tracker, which closes each frame into a list of touches; an
 * input source then publishes that list with the keys pressed. The facade tests set frames
 * directly, the source tests read through the facade, and several SDL tests pump events into a
 * tracker of their own to check coordinates and finger ids. Events must be pushed before the frame
 * that is meant to see them.
 */
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_source.h"
#include "platform/input/sdl_input.h"
#include "touch_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace TouchTest;
using Engine::Input;
using Engine::Key;
using Engine::Screen;
using Engine::Touch;
using Engine::Log::Capture;
using Engine::Log::Level;

// Every test leaves the facade as a fresh process has it.
class InputTest : public testing::Test {
protected:
    // The facade is static and outlives each test, so touches, keys and screen size are put back
    // here. Other tests rely on the 540 by 960 size.
    void TearDown() override {
        Input::SetFrame({}, {});
        Screen::SetSize(540, 960);
    }
};

TEST_F(InputTest, FacadeServesTheFrameThatWasSet) {
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    EXPECT_EQ(Input::touchCount(), 0);

    Input::SetFrame({T(2, 10, 20, Began), T(0, 30, 40, Moved)}, {Key::Space});
    EXPECT_EQ(Input::touchCount(), 2);
    // The index is a place in the list, not a finger id: index 1 holds finger 0, because the order
    // passed in is kept.
    EXPECT_EQ(Input::GetTouch(1), T(0, 30, 40, Moved));
    EXPECT_EQ(Input::touches(), (std::vector<Touch>{T(2, 10, 20, Began), T(0, 30, 40, Moved)}));
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));

    // The phone's back button and Escape are one key.
    Input::SetFrame({}, {Key::Back});
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_FALSE(Input::GetKeyDown(Key::Space)) << "a key is down for one frame only";
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, BadIndexOrSizeIsAnErrorNotACrash) {
    Input::SetFrame({T(0, 1, 1, Stationary)});
    Capture log;
    // With one touch set, index 0 is the sole valid one. A bad index yields a touch with finger id
    // -1 and phase Canceled, which the caller can tell from a real one.
    for (int index : {-1, 1, 1000}) {
        const Touch touch = Input::GetTouch(index);
        EXPECT_EQ(touch.fingerId, -1);
        EXPECT_EQ(touch.phase, Canceled);
    }
    EXPECT_TRUE(
        log.Contains(Level::Error, "Input::GetTouch: no touch at index 1 (1 touches this frame)"));
    // A size with either side at zero or below is refused whole: the valid 700 is not taken over
    // either.
    Screen::SetSize(0, 700);
    Screen::SetSize(700, -1);
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    // Three bad indexes and two bad sizes, one entry each.
    EXPECT_EQ(log.Entries().size(), 5u);
}

TEST_F(InputTest, ScriptedSourcePublishesEachFrame) {
    auto source = Engine::InputSource::FromScript(Engine::TouchScript::Parse(
        "0 began 0 270 100\n0.02 moved 0 300 100\n0.04 ended 0 300 100"));
    std::vector<std::vector<Touch>> seen;
    // The script ends at 0.04 s. The fourth frame, at 0.06 s, shows that an ended touch is
    // reported once and then gone.
    for (int frame = 0; frame <= 3; ++frame) {
        source->ReadInput(frame * 0.02); // the runtime's first step of a frame
        seen.push_back(Input::touches());
    }
    EXPECT_EQ(seen,
              (std::vector<std::vector<Touch>>{
                  {T(0, 270, 100, Began)}, {T(0, 300, 100, Moved)}, {T(0, 300, 100, Ended)}, {}}));
    EXPECT_TRUE(source->ScriptFinished());
    EXPECT_FALSE(source->QuitRequested());
    EXPECT_EQ(Screen::width(), 540) << "a headless script keeps the screen size";
}

TEST_F(InputTest, SilentSourcePublishesOnlySyntheticTouches) {
    auto source = Engine::InputSource::Silent();
    Input::SetFrame({T(0, 1, 1, Stationary)}, {Key::Space});
    // Reading a frame replaces what the facade held, so both the touch and the key set above
    // disappear.
    source->ReadFrame(0.0);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));

    source->Tracker().Down(0, {5, 6});
    source->ReadFrame(0.02);
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(0, 5, 6, Began)});
    EXPECT_FALSE(source->ScriptFinished());
}

// SDL's event queue works without a video driver, so the SDL path runs headless on pushed events.
class SdlInputTest : public InputTest {
protected:
    // SDL copies the event into its queue, so passing a local is fine. A return of 1 means it was
    // queued; 0 would mean a filter dropped it.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // SDL gives finger positions as shares of the window from 0 to 1, with y growing downwards.
    void PushFinger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        Push(event);
    }

    // Mouse positions are in pixels from the top. SDL marks mouse events it makes from touches
    // with SDL_TOUCH_MOUSEID in `which`; the default 0 stands for an ordinary mouse.
    void PushButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        event.button.which = which;
        Push(event);
    }

    void PushMotion(int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.which = which;
        Push(event);
    }

    void PushKey(SDL_Keycode key, Uint8 repeat = 0, bool up = false) {
        SDL_Event event{};
        event.type = up ? SDL_KEYUP : SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.repeat = repeat;
        Push(event);
    }

    void PushResize(int width, int height) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        event.window.data1 = width;
        event.window.data2 = height;
        Push(event);
    }

    // Pump moves the queued events into the tracker, and EndFrame then closes the frame. Each call
    // is thus one frame holding what was pushed since the last.
    std::vector<Touch> Frame(Engine::SdlInput& sdl) {
        sdl.Pump(m_tracker);
        return m_tracker.EndFrame();
    }

    // Kept across frames, so a finger stays down and keeps its id until something lifts or cancels
    // it.
    Engine::TouchTracker m_tracker;
};

TEST_F(SdlInputTest, FingersBecomeLowerLeftPixelsWithSmallIds) {
    Engine::SdlInput sdl;
    PushResize(200, 400);
    PushFinger(SDL_FINGERDOWN, 7, 9001, 0.25f, 0.0f); // top edge
    PushFinger(SDL_FINGERDOWN, 7, 42, 0.5f, 0.75f);
    // In the 200 by 400 window, x is 0.25 * 200 = 50 and 0.5 * 200 = 100. The y axis is flipped:
    // (1 - 0) * 400 = 400 and (1 - 0.75) * 400 = 100. SDL's large finger ids become 0 and 1.
    EXPECT_EQ(Frame(sdl), (std::vector<Touch>{T(0, 50, 400, Began), T(1, 100, 100, Began)}));
    EXPECT_EQ(sdl.Width(), 200);
    EXPECT_EQ(sdl.Height(), 400);

    // The first finger lifts; the next finger down takes the freed id 0.
    PushFinger(SDL_FINGERMOTION, 7, 42, 0.5f, 1.0f);
    PushFinger(SDL_FINGERUP, 7, 9001, 0.25f, 0.0f);
    EXPECT_EQ(Frame(sdl), (std::vector<Touch>{T(0, 50, 400, Ended), T(1, 100, 0, Moved)}));
    PushFinger(SDL_FINGERDOWN, 7, 5, 1.0f, 0.5f);
    // Finger 1 comes first, as the list goes by age and not by id. The right edge maps to the full
    // width of 200.
    EXPECT_EQ(Frame(sdl), (std::vector<Touch>{T(1, 100, 0, Stationary), T(0, 200, 200, Began)}));

    // Copies of the mouse as a finger, and fingers SDL never saw go down, are not touches.
    PushFinger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f);
    PushFinger(SDL_FINGERMOTION, 7, 77, 0.3f, 0.3f);
    EXPECT_EQ(Frame(sdl),
              (std::vector<Touch>{T(1, 100, 0, Stationary), T(0, 200, 200, Stationary)}));
}

TEST_F(SdlInputTest, LeftMouseButtonIsFingerZero) {
    Screen::SetSize(300, 600);
    Engine::SdlInput sized; // takes the screen size it starts with
    PushMotion(5, 5);       // hovering is no touch
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0);
    PushMotion(20, 100);
    PushMotion(30, 590);
    // The press and both moves fall in one frame and merge into a single Began at the last
    // position: y is 600 - 590 = 10.
    EXPECT_EQ(Frame(sized), std::vector<Touch>{T(0, 30, 10, Began)});
    // SDL's mouse copies of fingers would double every touch.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100, SDL_TOUCH_MOUSEID);
    PushMotion(200, 200, SDL_TOUCH_MOUSEID);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 200, 200, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(Frame(sized), std::vector<Touch>{T(0, 30, 10, Stationary)});
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 600);
    // The release carries its own position, so the touch ends at (40, 0) without a Moved record
    // before it.
    EXPECT_EQ(Frame(sized), std::vector<Touch>{T(0, 40, 0, Ended)});
    EXPECT_EQ(Frame(sized), std::vector<Touch>{});
}

TEST_F(SdlInputTest, KeysResizesAndQuitReachTheFacade) {
    auto source = Engine::InputSource::FromWindow(nullptr);
    PushKey(SDLK_SPACE);
    PushKey(SDLK_b); // no meaning to the game
    PushKey(SDLK_AC_BACK);
    PushResize(720, 1280);
    // The resize was queued first, so this press is measured against the new height: 1280 - 1280 =
    // 0.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 360, 1280);
    source->ReadFrame(0.0);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(0, 360, 0, Began)});
    EXPECT_FALSE(source->QuitRequested());

    PushKey(SDLK_SPACE, 1); // held down: the repeat is no new press
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    source->ReadFrame(0.02);
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(source->QuitRequested());
    // The button was never released, so its touch goes on in the frame that reports the quit.
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(0, 360, 0, Stationary)});
}

// A steering key held is one more finger in the touch list, dragged to its side; let go, it lifts.
TEST_F(SdlInputTest, SteeringKeysReachTheGameAsAFingersDrag) {
    auto source = Engine::InputSource::FromWindow(nullptr);
    const float restX = static_cast<float>(Screen::width()) * 0.5f;
    const float restY = static_cast<float>(Screen::height()) * Engine::KeyDrag::kRestHeight;
    const float drag = static_cast<float>(Screen::width()) * Engine::KeyDrag::kDragShare;
    constexpr int kKeys = Engine::KeyDrag::kFinger;
    PushKey(SDLK_d);
    source->ReadFrame(0.0);
    // The first frame puts the finger down at rest, and the drag follows a frame later. A press
    // and a move in one frame would merge into one Began at the far position, with no movement to
    // see.
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(kKeys, restX, restY, Began)});
    source->ReadFrame(0.02);
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(kKeys, restX + drag, restY, Moved)});
    PushKey(SDLK_d, 0, true);
    PushKey(SDLK_LEFT); // the other side at once: the same finger moves over
    source->ReadFrame(0.04);
    // The release and the new press arrive in the same frame, so the finger never lifts and goes
    // straight from one side to the other.
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(kKeys, restX - drag, restY, Moved)});
    PushKey(SDLK_LEFT, 0, true);
    source->ReadFrame(0.06);
    EXPECT_EQ(Input::touches(), std::vector<Touch>{T(kKeys, restX, restY, Ended)});
}

TEST_F(SdlInputTest, GoingToTheBackgroundCancelsEveryTouch) {
    Engine::SdlInput sdl;
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    PushFinger(SDL_FINGERDOWN, 1, 1, 0.5f, 0.5f); // id 0 is the mouse's, so this is finger 1
    // At 540 by 960 the mouse is at 960 - 10 = 950, and the finger at half of each side, (270,
    // 480).
    EXPECT_EQ(Frame(sdl), (std::vector<Touch>{T(0, 10, 950, Began), T(1, 270, 480, Began)}));
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    Push(background);
    const std::vector<Touch> touches = Frame(sdl);
    // No button or finger release was pushed; the background event alone ends both touches.
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, Canceled);
    EXPECT_EQ(touches[1].phase, Canceled);
    // Back in the foreground, a new finger starts again from id 0.
    PushFinger(SDL_FINGERDOWN, 1, 2, 0.0f, 1.0f);
    // Id 0 is free again although the mouse button never sent its release.
    EXPECT_EQ(Frame(sdl), std::vector<Touch>{T(0, 0, 0, Began)});
}

} // namespace
