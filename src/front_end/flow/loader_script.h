#pragma once
// The loading screen's spinner: turns its own transform a degree clockwise about its z axis
// every frame, so it spins faster on a faster screen, as loading spinners on phones do.

#include "platform/core/behaviour.h"

class LoaderScript : public Engine::Behaviour {
public:
    void Update() override;
};
