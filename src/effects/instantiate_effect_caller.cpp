/*
 * Walks the whole list every frame and spawns each entry that is due, with isPlayed limiting it to
 * one spawn per cycle. The entries need no order by time, and several can spawn in one frame.
 */
#include "effects/instantiate_effect_caller.h"

#include "platform/core/log.h"
#include "platform/core/time.h"

void instantiateEffectCaller::Update() {
    timer += Engine::Time::deltaTime();
    CheckTimer();
}

void instantiateEffectCaller::CheckTimer() {
    for (chainEffect& entry : chainEffectList) {
        if (timer >= entry.activateTimer && !entry.isPlayed) {
            if (entry.Effect == nullptr || entry.effectLocator.IsAbsent()) {
                // An authoring slip must not take the game down: skip the entry, say so.
                Engine::Log::Error("Effect chain of " + name() +
                                   " has an entry without effect or locator");
                continue;
            }
            Engine::Transform& locator = *entry.effectLocator;
            Engine::Instantiate(*entry.Effect, locator.position(), locator.rotation());
            entry.isPlayed = true;
        }
    }
    // Checked after the spawns, so an entry due exactly at timeLimit still plays. Time past the
    // limit is dropped: 2.03 s of 2 restarts at 0.
    if (timer >= timeLimit) {
        ResetTimers();
    }
}

void instantiateEffectCaller::ResetTimers() {
    for (chainEffect& entry : chainEffectList) {
        entry.isPlayed = false;
    }
    timer = 0.0f;
}
