#include "plane/black_hole_physics_information.h"

#include <cmath>

namespace Brimvale::Core::Configurations {

namespace {
// NaN fails every comparison, so `value < 0` alone would keep it.
void RaiseToZero(float& value) {
    if (!(value >= 0.0f)) {
        value = 0.0f;
    }
}
} // namespace

BlackHolePhysicsInformation::BlackHolePhysicsInformation(const Authored& values)
    : m_radiusOfSuckingBias(values.radiusOfSuckingBias), m_mass(values.mass),
      m_heightBias(values.heightBias), m_nonSuckingRadius(values.nonSuckingRadius),
      m_suckingCoefficient(values.suckingCoefficient) {
    OnValidate();
}

void BlackHolePhysicsInformation::OnValidate() {
    RaiseToZero(m_radiusOfSuckingBias);
    RaiseToZero(m_mass);
    RaiseToZero(m_nonSuckingRadius);
    RaiseToZero(m_suckingCoefficient);
    // The attractor's height may lie anywhere; only a value that is no number is unusable.
    if (!std::isfinite(m_heightBias)) {
        m_heightBias = 0.0f;
    }
}

} // namespace Brimvale::Core::Configurations
