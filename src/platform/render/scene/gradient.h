#pragma once
// A colour gradient over 0..1: colour keys and alpha keys, blended linearly between keys.

#include "platform/core/color.h"

#include <vector>

namespace Engine {

struct GradientColorKey {
    Color color;
    float time = 0.0f; // 0..1
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f; // 0..1
    bool operator==(const GradientAlphaKey&) const = default;
};

class Gradient {
public:
    // Keys are kept sorted by time; an empty list evaluates as opaque white.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return m_colorKeys; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return m_alphaKeys; }
    Color Evaluate(float time) const;
    bool operator==(const Gradient&) const = default;

private:
    std::vector<GradientColorKey> m_colorKeys;
    std::vector<GradientAlphaKey> m_alphaKeys;
};

} // namespace Engine
