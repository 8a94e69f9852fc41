#pragma once
// The loading scene, build index 2, right after the main menu: a spinner and a tip on screen
// while its LoadLevel loads the level scene "1" before its first frame.
// Object names: Canvas, Background, Title, Spinner, Tip, LoadLevel.

namespace Scenes {

inline constexpr const char* kLoadingSceneName = "Loading";

void BuildLoading();

} // namespace Scenes
