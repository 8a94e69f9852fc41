#pragma once
// The main menu, "MainMenu", build index 1: the game's name, the car in use, a big play button,
// rate, share and settings below it, an exit button in the top corner and the privacy-policy link
// above the banner. MainMenuScript handles the six buttons. Object names: Canvas, Background,
// Title, Tagline, HeroCar, PlayButton, RateButton, ShareButton, SettingsButton (each with a caption
// "<name>Caption"), BackButton, PolicyButton, MainMenu.

namespace Scenes {

inline constexpr const char* kMainMenuSceneName = "MainMenu";

void BuildMainMenu();

} // namespace Scenes
