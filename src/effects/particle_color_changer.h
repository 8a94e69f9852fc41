#pragma once
// Keeps the colour-over-lifetime gradient of particle systems set, every frame.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/scene/gradient.h"
#include "platform/render/scene/particle_system.h"

#include <string>
#include <vector>

struct colorChange {
    std::string Name; // a label for authors; the code does not read it
    std::vector<Engine::Ref<Engine::ParticleSystem>> colored_ParticleSystem;
    Engine::Gradient customer_Gradient;
};

class particleColorChanger : public Engine::Cloneable<particleColorChanger, Engine::Behaviour> {
public:
    std::vector<colorChange> colorChangeList;

    void Update() override;
};
