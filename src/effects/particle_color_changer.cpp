/*
 * Writes each entry's gradient into the systems it lists, in list order, so a system named by two
 * entries ends the frame with the later one.
 */
#include "effects/particle_color_changer.h"

void particleColorChanger::Update() {
    for (const colorChange& entry : colorChangeList) {
        for (const auto& system : entry.colored_ParticleSystem) {
            if (system.IsAbsent()) {
                continue; // a removed or unset system: nothing to colour
            }
            system->colorOverLifetime.color =
                Engine::MinMaxGradient::FromGradient(entry.customer_Gradient);
        }
    }
}
