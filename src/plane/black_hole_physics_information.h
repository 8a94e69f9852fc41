#pragma once
// The settings every black hole of a trail gets: how hard it pulls, where its attractor sits,
// how far its search reaches and how fast it shrinks what it swallows. An authored asset: a scene
// makes one from `Authored` values, which are validated as the editor would.

namespace Brimvale::Core::Configurations {

class BlackHolePhysicsInformation {
public:
    // The values as authored, before validation.
    struct Authored {
        float radiusOfSuckingBias = 0.0f; // m added to the hole's radius for the search sphere
        float mass = 0.0f;                // m^3/s^2: pull = mass / distance^2 (m/s^2)
        float heightBias = 0.0f;          // m: world height of the attractor; may be negative
        float nonSuckingRadius = 0.0f;    // m above the hole floor within which nothing is pulled
        float suckingCoefficient = 0.0f;  // scale factor per physics step of a swallowed body
    };

    BlackHolePhysicsInformation() = default;
    explicit BlackHolePhysicsInformation(const Authored& values);

    float RadiusOfSuckingBias() const { return m_radiusOfSuckingBias; }
    float Mass() const { return m_mass; }
    float HeightBias() const { return m_heightBias; }
    float RadiusOfNonSucking() const { return m_nonSuckingRadius; }
    float SuckingCoefficient() const { return m_suckingCoefficient; }

    // Negative (and NaN) radii, mass and coefficient become 0; the height bias is left as is.
    void OnValidate();

private:
    float m_radiusOfSuckingBias = 0.0f;
    float m_mass = 0.0f;
    float m_heightBias = 0.0f;
    float m_nonSuckingRadius = 0.0f;
    float m_suckingCoefficient = 0.0f;
};

} // namespace Brimvale::Core::Configurations
