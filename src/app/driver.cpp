#include "app/driver.h"

#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "level/level_manager.h"
#include "level/level_telemetry.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/input/touch_tracker.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

#include <cstdio>

namespace App {

namespace {

constexpr int kFinger = 0;
constexpr int kTapFinger = 1;

Engine::RectTransform* RectOf(const Engine::Ref<Engine::Button>& button) {
    if (button.IsAbsent() || !button->gameObject().activeInHierarchy()) {
        return nullptr;
    }
    return button->gameObject().GetComponent<Engine::RectTransform>();
}

} // namespace

Driver::Driver(Engine::TouchTracker& tracker) : m_tracker(tracker) {
    Engine::Stats::SetText("first_outcome", "none");
}

void Driver::Tap(glm::vec2 point) {
    m_tracker.Down(kTapFinger, point);
    m_tapPoint = point;
    m_tapFrames = 2;
}

void Driver::LiftFinger() {
    if (m_fingerDown) {
        m_tracker.Up(kFinger, m_fingerStart);
        m_fingerDown = false;
    }
}

void Driver::SteerByDrag(float drag) {
    if (!m_fingerDown) {
        m_fingerStart = {static_cast<float>(Engine::Screen::width()) * 0.5f,
                         static_cast<float>(Engine::Screen::height()) * timing.fingerHeight};
        m_tracker.Down(kFinger, m_fingerStart);
        m_fingerDown = true;
        return; // the drag is measured from here from the next frame on
    }
    m_tracker.Move(kFinger, m_fingerStart + glm::vec2(drag, 0.0f));
}

// A wreck is the car's own pit when the car was last seen sinking (a car that leaves the plane's
// edge is blown up at once, still at driving height).
void Driver::ReportOutcome(int outcome, double startTime, double decidedTime) {
    const char* name = Brimvale::Core::GamePlay::LevelTelemetry::OutcomeName(outcome);
    std::string cause = name;
    if (cause == "wrecked") {
        cause = m_carSeen && m_lastCarPosition.y < -1.0f ? "own pit" : "plane edge";
    }
    const double played = startTime >= 0.0 ? decidedTime - startTime : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "Autoplay: %s at %f (attempt %d, %.2f s after START, %s)",
                  name, Engine::Time::time(), m_attemptCount, played, cause.c_str());
    Engine::Log::Info(line);
    if (m_attemptsDecided == 0) {
        Engine::Stats::SetText("first_outcome", cause);
        Engine::Stats::Set("first_seconds", played);
    }
    ++m_attemptsDecided;
    if (quitAfterAttempts > 0 && m_attemptsDecided >= quitAfterAttempts) {
        Engine::Application::Quit();
    }
}

void Driver::LateFrame(float deltaTime) {
    if (m_tapFrames > 0 && --m_tapFrames == 0) {
        m_tracker.Up(kTapFinger, m_tapPoint); // over the button: a click
    }
    // An advert or pop-up over the game: close it as a player would.
    for (Engine::Button* button : Engine::FindObjectsOfType<Engine::Button>()) {
        if (button->name() == "Close" && m_tapFrames == 0) {
            if (auto* rect = button->gameObject().GetComponent<Engine::RectTransform>()) {
                LiftFinger();
                Tap(rect->GetScreenRect().center());
                return;
            }
        }
    }
    LevelManager* manager = Engine::FindObjectOfType<LevelManager>();
    if (manager == nullptr) {
        LiftFinger();
        return;
    }
    // A new attempt is a new load of the scene; a reloaded manager may sit at the old address.
    if (const long long load = Engine::SceneManager::GetActiveScene().loadNumber();
        load != m_attempt) {
        m_attempt = load;
        m_started = false;
        m_ended = false;
        m_carSeen = false;
        m_phaseSeconds = 0.0f;
        m_fingerDown = false; // the old finger went with the old scene's observer
        m_tracker.CancelAll();
        OnNewAttempt();
    }
    if (auto* interactor =
            Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
        interactor != nullptr && interactor->m_carToInteractWith.IsPresent()) {
        m_lastCarPosition = interactor->m_carToInteractWith->transform().position();
        m_carSeen = true;
    }
    m_phaseSeconds += deltaTime;
    if (manager->GameStarted && !m_started) {
        m_started = true;
        ++m_attemptCount; // a level decided before its start reloads itself: no attempt
    }
    if (manager->Gameover && m_started) {
        if (!m_ended) {
            m_ended = true;
            LiftFinger();
            m_phaseSeconds = 0.0f;
            ReportOutcome(manager->lastOutcome(), manager->startTime(), manager->decidedTime());
        } else if (m_phaseSeconds >= timing.restartDelay && m_tapFrames == 0) {
            if (auto* rect = RectOf(manager->WinLoseButton)) {
                Tap(rect->GetScreenRect().center());
                m_phaseSeconds = -1000.0f; // once
            }
        }
        return;
    }
    if (manager->Gameover) {
        return; // decided before the start: the level reloads itself
    }
    if (!manager->GameStarted) {
        if (m_phaseSeconds >= timing.startDelay && m_tapFrames == 0) {
            if (auto* rect = RectOf(manager->StartClick)) {
                Tap(rect->GetScreenRect().center());
                m_phaseSeconds = -1000.0f;
            }
        }
        return;
    }
    Drive(deltaTime);
}

} // namespace App
