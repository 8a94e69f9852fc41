/*
 * Runs a small state machine whose current step is kept in m_state and called from Update. The
 * waiting step takes the finger ID of a touch that has just begun; the observing step looks that
 * ID up again and raises a move or an end. A finger already held down when observing ends is not
 * taken up, because waiting accepts only the Began phase.
 */
#include "input/one_touch_observer.h"

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace Brimvale::Core::UserInput {

using Engine::Touch;
using Engine::TouchPhase;

void OneTouchObserver::OnEnable() {
    ClassicBehaviourSingletone::OnEnable();
    m_state = [this] { TryChangeObservableTouch(); };
}

void OneTouchObserver::Update() {
    // A step may replace m_state; run a copy so the running step stays alive.
    if (const auto step = m_state) {
        step();
    }
}

void OneTouchObserver::StopRegistratingTouches() {
    // The state is cleared and the behaviour disabled before the event goes out, so nothing here
    // overwrites what a handler of OnTouchEnd does.
    m_state = nullptr;
    SetEnabled(false);
    OnTouchEnd.Raise();
}

void OneTouchObserver::TryChangeObservableTouch() {
    Touch firstNewTouch;
    if (!IsNewTouchAvailable(firstNewTouch)) {
        return;
    }
    ChangeObservableTouch(firstNewTouch);
    // TryObserveTouch first runs at the next Update, so the frame that raises OnNewTouch raises no
    // move or end from it.
    m_state = [this] { TryObserveTouch(); };
}

void OneTouchObserver::TryObserveTouch() {
    Touch observed;
    if (!IsTouchWithRequestedFingerIDAvailable(m_currentObservableTouchFingerID, observed)) {
        Engine::Log::Error("Incorrect finger ID.");
        return;
    }
    switch (observed.phase) {
    case TouchPhase::Ended:
        EndObservingTouch();
        break;
    case TouchPhase::Moved:
        HandleTouchMoving(observed);
        break;
    case TouchPhase::Began:
    case TouchPhase::Stationary:
    case TouchPhase::Canceled:
        break;
    }
}

// When several fingers begin in the same frame, the first in the input's list wins and the others
// are passed over.
bool OneTouchObserver::IsNewTouchAvailable(Touch& firstNewTouch) const {
    for (const Touch& touch : Engine::Input::touches()) {
        if (touch.phase == TouchPhase::Began) {
            firstNewTouch = touch;
            return true;
        }
    }
    return false;
}

bool OneTouchObserver::IsTouchWithRequestedFingerIDAvailable(
    std::int32_t requestedFingerID, Touch& touchWithRequestedFingerID) const {
    for (const Touch& touch : Engine::Input::touches()) {
        if (touch.fingerId == requestedFingerID) {
            touchWithRequestedFingerID = touch;
            return true;
        }
    }
    return false;
}

void OneTouchObserver::ChangeObservableTouch(const Touch& newObservableTouch) {
    m_currentObservableTouchFingerID = newObservableTouch.fingerId;
    OnNewTouch.Raise(newObservableTouch);
}

void OneTouchObserver::HandleTouchMoving(const Touch& movedTouch) {
    OnTouchMove.Raise(movedTouch);
}

void OneTouchObserver::EndObservingTouch() {
    m_currentObservableTouchFingerID = -1;
    OnTouchEnd.Raise();
    m_state = [this] { TryChangeObservableTouch(); };
}

} // namespace Brimvale::Core::UserInput
