/*
 * Replaces the loading scene with the level scene as soon as this behaviour starts.
 */
#include "front_end/flow/load_level.h"

#include "platform/core/scene.h"

void LoadLevel::Start() {
    Engine::SceneManager::LoadScene(kLevelSceneName);
}
