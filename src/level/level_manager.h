#pragma once
// Runs the level scene around the play: puts the car chosen in the shop into play, shows the
// start menu with the level number, starts the chase on the start button, polls for the win
// every frame, and shows the outcome on the end panel (WinLose), whose button restarts the scene
// through the ad manager's interstitial. "Level" counts the levels won; the one level scene is
// reloaded for every attempt.
//
// Set-up order the scene must give (see the level scene's builder): the level state observer is
// enabled before this manager is created, so GetInstance() hands over the scene's own observer,
// and the interactor already holds the chosen car when the observer reads it.

#include "level_end/level_outcome.h"
#include "platform/core/ref.h"
#include "platform/render/scene/texture.h"

#include <vector>

namespace Engine {
class Button;
class GameObject;
class RawImage;
class Text;
} // namespace Engine

namespace Brimvale::Core::GamePlay {
class FourWheelCar;
class LevelStateObserver;
} // namespace Brimvale::Core::GamePlay

class LevelManager : public LevelOutcome {
public:
    LevelManager();

    // Configured values, set by the scene builder as an editor would.
    Engine::Ref<Engine::Button> Shop;                           // opens the car shop
    Engine::Ref<Brimvale::Core::GamePlay::FourWheelCar> player; // the chosen car, at creation
    Engine::Ref<Engine::Button> StartClick;                     // starts the level
    Engine::Ref<Engine::Text> levelText;                        // "Level N" on the start menu
    Engine::Ref<Engine::GameObject> StartMenu;                  // shown until the level starts
    Engine::Ref<Engine::GameObject> WinLosePanel;     // inactive until the level is decided
    Engine::Ref<Engine::Button> WinLoseButton;        // the panel's next-attempt button
    Engine::Ref<Engine::Button> HomeButton;           // back to the main menu
    Engine::Ref<Engine::RawImage> WinLoseButtonImage; // the picture on WinLoseButton
    Engine::Ref<Engine::RawImage> WinLoseImage;       // the end picture
    // One car per shop entry, in the shop's order; each carries a FourWheelCar.
    std::vector<Engine::Ref<Engine::GameObject>> PlayerCars;
    // End pictures, by LevelOutcome's picture indices: won, wrecked, busted.
    std::vector<Engine::TexturePtr> LevelEndImages;
    // Button pictures: 0 after a win, 1 after a loss.
    std::vector<Engine::TexturePtr> WinLoseButtonImages;
    bool GameStarted = false;
    bool Gameover = false;
    // The observer whose IsPoliceDead decides a win; still read after it removed itself.
    Engine::Ref<Brimvale::Core::GamePlay::LevelStateObserver> stateObserver;
    int levels = 0; // levels won so far, as kept under "Level"

    void WinLose(bool win, int index) override;

    // For telemetry: index of the end picture the last WinLose showed (0 win, 1 wrecked,
    // 2 busted), -1 while undecided; and the game time of the start click and of the first
    // decision (-1 when not yet).
    int lastOutcome() const { return m_lastOutcome; }
    double startTime() const { return m_startTime; }
    double decidedTime() const { return m_decidedTime; }

    // The stored car index clamped to `carCount` cars: a value without a car (a damaged or
    // older settings file) falls back to car 0, with an error logged when `report` is set.
    static int StoredPlayerCarIndex(int carCount, bool report);

    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void LevelStart();
    void ShopLoad();
    void OnHomeBtnClick();
    Engine::Routine lateCaller();
    Engine::Routine CheckingForPlayerPosAndEnemyCarPosSameOrNot();
    Engine::Routine IsPoliceDead();
    // The end panel's button: the restart flag, then the interstitial whose continuation reloads.
    static void RestartAction();

    int m_lastOutcome = -1;
    double m_startTime = -1.0;
    double m_decidedTime = -1.0;
    bool m_levelsRead = false; // creation got as far as reading "Level"
};
