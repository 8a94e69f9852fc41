#pragma once
// Sits in the loading scene, whose only job is to lead on to the level: before its first frame
// it loads the level scene "1" at once.

#include "platform/core/behaviour.h"

class LoadLevel : public Engine::Behaviour {
public:
    static constexpr const char* kLevelSceneName = "1";

    void Start() override;
    // Nothing to do per frame; kept, as the loading scene's behaviour has it.
    void Update() override {}
};
