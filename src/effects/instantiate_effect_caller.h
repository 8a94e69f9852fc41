#pragma once
// Spawns a timed chain of effects and starts it over every timeLimit seconds.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/resources.h"
#include "platform/core/transform.h"

#include <vector>

struct chainEffect {
    bool isPlayed = false;                        // spawned in the current cycle
    float activateTimer = 0.0f;                   // seconds into the cycle at which it spawns
    const Engine::Template* Effect = nullptr;     // what is spawned
    Engine::Ref<Engine::Transform> effectLocator; // where: its world position and rotation
};

class instantiateEffectCaller
    : public Engine::Cloneable<instantiateEffectCaller, Engine::Behaviour> {
public:
    float timer = 0.0f;     // seconds since the chain last started
    float timeLimit = 0.0f; // length of one cycle in seconds
    std::vector<chainEffect> chainEffectList;

    void Update() override;
    void CheckTimer();
    // Starts the chain over from its first entry.
    void ResetTimers();
};
