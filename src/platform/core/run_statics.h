#pragma once
// Game state kept in statics (scene singletons, the menus' flags) starts every run the way a new
// process starts it: its owners register how to clear it, and each Runtime clears all of it when
// made. The app makes one runtime, so this changes nothing there; tests that make a runtime each
// start clean without resetting each static by hand.

#include <functional>

namespace Engine::RunStatics {

// Returns true, so a namespace-scope initializer can register: `const bool k = Register(...)`.
bool Register(std::function<void()> reset);
// Clears every registered static, in registration order.
void ResetAll();

} // namespace Engine::RunStatics
