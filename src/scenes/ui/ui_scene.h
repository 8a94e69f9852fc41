#pragma once
// "UI": a sandbox to see and use the front end's pop-ups, not one of the game's five scenes. A
// canvas named "Canvas" over a bright backdrop holds two buttons, "SettingsButton" and
// "ExitButton"; each opens its pop-up from the templates ("PopUps/SettingPopUp",
// "PopUps/BackPopUp") above everything else on the canvas, fading the backdrop in and bouncing
// the panel up. A sound manager plays the music and the clicks.

namespace Scenes {

inline constexpr const char* kUiSceneName = "UI";

// The scene's builder, for registration with the runtime. Registers the pop-up templates too.
void BuildUi();

} // namespace Scenes
