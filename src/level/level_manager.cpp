/*
 * Drives one attempt at a level from scene creation to reload. Awake picks the player's car, hands
 * it to the interactor and reads the win count; Start fills in the menu and launches two routines;
 * LevelStart sets the cars going and begins polling for a win. Wins and losses meet in WinLose,
 * which sets Gameover and shows the outcome. GameStarted decides what Gameover leads to: before
 * the start click the scene reloads by itself, afterwards the end panel's button restarts it.
 */
#include "level/level_manager.h"

#include "ads/ad_manager.h"
#include "ai/police.h"
#include "camera/player_car_seeker.h"
#include "car/four_wheel_car.h"
#include "front_end/global_variables.h"
#include "front_end/sound_manager.h"
#include "input/four_wheel_car_interactor.h"
#include "level/level_state_observer.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

#include <climits>
#include <string>

namespace {
// One more level won; a count already at the top of the int range stays there.
int CountedOnce(int levels) {
    // Adding 1 to INT_MAX would be signed overflow, which is undefined behaviour in C++.
    return levels == INT_MAX ? levels : levels + 1;
}
} // namespace

using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Core::GamePlay::PlayerCarSeeker;
using Brimvale::Core::GamePlay::AI::Police;
using Brimvale::Core::UserInput::FourWheelCarInteractor;

// StartRoutine is given these routines by name, so each string must match the one used in Start or
// LevelStart exactly.
LevelManager::LevelManager() {
    RegisterRoutine("lateCaller", &LevelManager::lateCaller);
    RegisterRoutine("CheckingForPlayerPosAndEnemyCarPosSameOrNot",
                    &LevelManager::CheckingForPlayerPosAndEnemyCarPosSameOrNot);
    RegisterRoutine("IsPoliceDead", &LevelManager::IsPoliceDead);
}

int LevelManager::StoredPlayerCarIndex(int carCount, bool report) {
    const Engine::SettingsStore& settings = Engine::Settings();
    const int stored =
        settings.HasKey(SettingsKeys::PlayerCar) ? settings.GetInt(SettingsKeys::PlayerCar) : 0;
    // With 5 cars a stored 4 is kept, while 5 or -1 falls back to 0. With no cars at all the
    // result is still 0, so a caller must check for an empty list before using it as an index.
    if (stored >= 0 && stored < carCount) {
        return stored;
    }
    // A damaged or older settings file must not lock the player out of the game for good.
    if (report) {
        Engine::Log::Error("Stored PlayerCar " + std::to_string(stored) + " has no car among " +
                           std::to_string(carCount) + "; car 0 is used");
    }
    return 0;
}

void LevelManager::Awake() {
    if (Shop) {
        Shop->onClick.AddListener(this, &LevelManager::ShopLoad);
    }
    if (StartClick) {
        StartClick->onClick.AddListener(this, &LevelManager::LevelStart);
    }
    stateObserver = LevelStateObserver::GetInstance();

    const Engine::SettingsStore& settings = Engine::Settings();
    const int stored =
        settings.HasKey(SettingsKeys::PlayerCar) ? settings.GetInt(SettingsKeys::PlayerCar) : 0;
    // This logs the stored value as it is; the index used below has been checked against the
    // number of cars and can differ.
    Engine::Log::Info("playerCar " + std::to_string(stored));
    const int index = StoredPlayerCarIndex(static_cast<int>(PlayerCars.size()), true);
    if (PlayerCars.empty()) {
        Engine::Log::Error("LevelManager has no player cars to put into play");
        return;
    }
    // Only the other cars are switched off. The chosen one is not switched on here, so it keeps
    // the active state the scene gave it.
    for (size_t i = 0; i < PlayerCars.size(); ++i) {
        if (static_cast<int>(i) != index && PlayerCars[i]) {
            PlayerCars[i]->SetActive(false);
        }
    }
    const Engine::Ref<Engine::GameObject>& chosen = PlayerCars[static_cast<size_t>(index)];
    player = Engine::Ref<FourWheelCar>(chosen ? chosen->GetComponent<FourWheelCar>() : nullptr);
    if (player.IsAbsent()) {
        Engine::Log::Error("Player car " + std::to_string(index) + " has no FourWheelCar");
        return; // a configuration fault: creation stops here
    }
    if (auto* interactor = Engine::FindObjectOfType<FourWheelCarInteractor>()) {
        interactor->m_carToInteractWith = player;
    }
    levels = settings.HasKey(SettingsKeys::Level) ? settings.GetInt(SettingsKeys::Level) : 0;
    // Set after the last early return, so it is true only when levels holds the stored count or
    // the default for a missing key. OnDisable relies on that before it writes.
    m_levelsRead = true;
}

void LevelManager::Start() {
    if (levelText) {
        // Shows the level being attempted, not the number won: with 4 wins stored the text is
        // "Level 5".
        levelText->SetText("Level " + std::to_string(CountedOnce(levels)));
    }
    StartRoutine("lateCaller");
    if (AdManager::Instance) {
        AdManager::Instance->ShowBanner();
    }
    StartRoutine("CheckingForPlayerPosAndEnemyCarPosSameOrNot");
    if (HomeButton) {
        HomeButton->onClick.AddListener(this, &LevelManager::OnHomeBtnClick);
    }
}

// Points the camera seeker at the player again in each frame of about the first second. The time
// is added before the test, so frames of 0.25 s give four passes (0.25, 0.5, 0.75, 1.0), and even
// a single frame longer than a second gives one.
Engine::Routine LevelManager::lateCaller() {
    float elapsed = 0.0f;
    do {
        elapsed += Engine::Time::deltaTime();
        if (auto* seeker = Engine::FindObjectOfType<PlayerCarSeeker>(); seeker && player) {
            seeker->m_playerTransform = Engine::Ref<Engine::Transform>(&player->transform());
            seeker->LookPlayerOnStart();
        }
        co_await Engine::EndOfFrame();
    } while (elapsed < 1.0f);
}

Engine::Routine LevelManager::CheckingForPlayerPosAndEnemyCarPosSameOrNot() {
    while (!GameStarted) {
        if (Gameover) {
            // Decided before the player could start (a police car spawned onto the player's
            // car, a car placed off the plane): play it again, the count unchanged.
            Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().buildIndex());
            co_return;
        }
        co_await Engine::EndOfFrame();
    }
}

void LevelManager::LevelStart() {
    Engine::Log::Info("Start");
    // Ends the loop that reloads the scene on Gameover. If it stayed false, a win or loss during
    // play would restart the level before the player could use the end panel.
    GameStarted = true;
    m_startTime = Engine::Time::time();
    if (SoundManager::Instance) {
        SoundManager::Instance->PlayPoliceSiren();
    }
    if (auto* seeker = Engine::FindObjectOfType<PlayerCarSeeker>()) {
        seeker->StartSeeking();
    }
    if (StartMenu) {
        StartMenu->SetActive(false);
    }
    // The two components are looked up separately, so a tagged object that has only one of them
    // still gets that one started.
    for (Engine::GameObject* cop : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        if (auto* police = cop->GetComponent<Police>()) {
            police->m_playerFollowingRoutine = police->StartRoutine("FollowPlayer");
        }
        if (auto* car = cop->GetComponent<FourWheelCar>()) {
            car->StartRoutine("Accelerate");
        }
    }
    if (player) {
        player->StartRoutine("Accelerate");
    }
    // Started here and not in Start, so this polling cannot declare a win before the start click.
    StartRoutine("IsPoliceDead");
}

Engine::Routine LevelManager::IsPoliceDead() {
    while (true) {
        // The raw pointer is tested because the observer destroys itself when it ends the level.
        // If it saw the last police car drop out before this poll did, a presence test would fail
        // from then on and the win would not be shown.
        if (stateObserver.Raw() != nullptr && stateObserver->IsPoliceDead()) {
            WinLose(true, kWonPicture);
            co_return;
        }
        co_await Engine::NextFrame();
    }
}

void LevelManager::WinLose(bool win, int index) {
    Gameover = true;
    Engine::Log::Info("End");
    m_lastOutcome = win ? 0 : index;
    // A negative time means undecided, so only the first call sets it. A later call still replaces
    // m_lastOutcome.
    if (m_decidedTime < 0.0) {
        m_decidedTime = Engine::Time::time();
    }
    if (WinLosePanel) {
        WinLosePanel->SetActive(true);
    }
    // A win shows picture 0 whatever index says. Losses have their own end pictures but share one
    // button picture: WinLose(false, 2) shows LevelEndImages[2] with WinLoseButtonImages[1].
    const int picture = win ? 0 : index;
    const int buttonPicture = win ? 0 : 1;
    if (!win && SoundManager::Instance) {
        SoundManager::Instance->PlaySound(SoundManager::Instance->carBlastSound);
    }
    if (picture < 0 || picture >= static_cast<int>(LevelEndImages.size())) {
        Engine::Log::Error("LevelManager has no end picture " + std::to_string(picture));
        return;
    }
    if (WinLoseImage) {
        WinLoseImage->SetTexture(LevelEndImages[static_cast<size_t>(picture)]);
    }
    if (buttonPicture >= static_cast<int>(WinLoseButtonImages.size())) {
        Engine::Log::Error("LevelManager has no button picture " + std::to_string(buttonPicture));
        return;
    }
    if (WinLoseButtonImage) {
        WinLoseButtonImage->SetTexture(WinLoseButtonImages[static_cast<size_t>(buttonPicture)]);
    }
    if (win) {
        levels = CountedOnce(levels);
        Engine::Settings().SetInt(SettingsKeys::Level, levels); // counted before any click
    }
    if (WinLoseButton) {
        // Added on every call: after k calls one click restarts k times, as the panel always did.
        WinLoseButton->onClick.AddListener([] { RestartAction(); });
    }
}

void LevelManager::RestartAction() {
    // Set before the ad is requested, so the flag is already true whenever the ad's continuation
    // runs.
    GlobalVariables::isRestartButtonClicked = true;
    if (AdManager::Instance) {
        AdManager::Instance->ShowInterstitial(); // its continuation reloads the level
        return;
    }
    // Without the ad manager (the level started on its own) nothing would ever reload it.
    GlobalVariables::isRestartButtonClicked = false;
    Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().buildIndex());
}

void LevelManager::ShopLoad() {
    Engine::SceneManager::LoadScene("skins");
}

void LevelManager::OnHomeBtnClick() {
    if (AdManager::Instance) {
        // The restart flag is not set on this path, and the menu is loaded below whether or not
        // there is an ad manager.
        AdManager::Instance->ShowInterstitial();
    }
    Engine::SceneManager::LoadScene("MainMenu");
}

void LevelManager::OnDisable() {
    // A creation stopped by a configuration fault never read the count: storing its 0 would
    // wipe the player's progress.
    if (m_levelsRead) {
        Engine::Settings().SetInt(SettingsKeys::Level, levels);
    }
}
