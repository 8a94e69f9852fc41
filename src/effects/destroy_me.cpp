/*
 * Adds up frame time, then destroys the whole object, not just this component.
 */
#include "effects/destroy_me.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"

void destroyMe::Update() {
    timer += Engine::Time::deltaTime();
    if (timer >= deathtimer) {
        Engine::Destroy(gameObject());
    }
}
