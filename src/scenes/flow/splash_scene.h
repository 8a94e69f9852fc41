#pragma once
// The splash, build index 0, where every run starts: the game's name on a strong colour with a
// small spinner while the advert configuration is fetched. It makes the managers that live for
// the whole run (APIManager, AdManager, SoundManager), sets up push notifications, and its
// SplashScreenScript moves on to the main menu with a fade (or opens the store-move notice).
// Object names: Canvas, Background, Title, Tagline, Spinner, LoadingText.

namespace Scenes {

inline constexpr const char* kSplashSceneName = "Splash";

void BuildSplash();

} // namespace Scenes
