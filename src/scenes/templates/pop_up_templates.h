#pragma once
// The front end's pop-up templates, registered with the resource registry:
//   "PopUps/SettingPopUp" (behaviour SettingPopUp) and "PopUps/BackPopUp" (behaviour ExitPopUp).
//
// Each root has a rect transform, the backdrop image (dark, fully transparent) and the
// behaviour; its first child is the panel, scaled to 0, so the opener's fade to 0.75 and scale
// to 1 pop it in from nothing. The buttons and pictures are wired to the behaviour's fields.
// Object names, for tools that find them in a UI dump:
//   SettingPopUp: Panel, Title, SoundButton, SoundLabel, MusicButton, MusicLabel, OkButton
//   BackPopUp:    Panel, Title, Message, OkButton, CancelButton

namespace Scenes {

inline constexpr const char* kSettingPopUpPath = "PopUps/SettingPopUp";
inline constexpr const char* kBackPopUpPath = "PopUps/BackPopUp";

// Registers both templates; calling it again registers the same ones again, harmlessly.
void RegisterPopUpTemplates();

} // namespace Scenes
