#pragma once
// Removes its effect object once its lifetime of frame time has added up.

#include "platform/core/behaviour.h"

class destroyMe : public Engine::Cloneable<destroyMe, Engine::Behaviour> {
public:
    float timer = 0.0f;       // seconds counted so far
    float deathtimer = 10.0f; // lifetime in seconds

    void Update() override;
};
