/*
 * Keeps each light registered from construction to destruction, so that main() can scan for the
 * first one in use.
 */
#include "platform/render/scene/light.h"

#include "platform/render/scene/registry.h"

namespace Engine {

Light::Light() {
    ComponentRegistry<Light>::Add(this);
}

// A new setting must be added to this list as well, or copies silently fall back to its default.
Light::Light(const Light& other)
    : Cloneable(other), color(other.color), intensity(other.intensity),
      ambientSkyColor(other.ambientSkyColor), ambientGroundColor(other.ambientGroundColor),
      shadows(other.shadows), shadowStrength(other.shadowStrength),
      shadowDistance(other.shadowDistance) {
    ComponentRegistry<Light>::Add(this);
}

Light::~Light() {
    ComponentRegistry<Light>::Remove(this);
}

Light* Light::main() {
    for (Light* light : ComponentRegistry<Light>::Items()) {
        if (light->isActiveAndEnabled()) {
            return light;
        }
    }
    return nullptr;
}

} // namespace Engine
