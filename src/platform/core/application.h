#pragma once
// The running application as game code sees it.

namespace Engine::Application {

// Asks the app to end after the current frame (the exit pop-up's OK in the main menu).
void Quit();
bool quitRequested();
// Tests and a fresh run start with no request.
void ClearQuitRequest();

} // namespace Engine::Application
