/*
 * Keeps one process-wide quit flag, which Quit sets and only ClearQuitRequest resets; repeated
 * Quit calls log just the first.
 */
#include "platform/core/application.h"

#include "platform/core/log.h"

namespace Engine::Application {

namespace {
bool s_quitRequested = false;
}

void Quit() {
    if (!s_quitRequested) {
        Log::Info("Application quit requested");
    }
    s_quitRequested = true;
}

bool quitRequested() {
    return s_quitRequested;
}
void ClearQuitRequest() {
    s_quitRequested = false;
}

} // namespace Engine::Application
