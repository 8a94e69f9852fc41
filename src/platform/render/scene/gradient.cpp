/*
 * Turns two independent key lists into one colour: SetKeys sorts each list by time, and Evaluate
 * samples colour and alpha separately through the same template before joining them. The sampling
 * walks the keys in order and relies on that sort.
 */
#include "platform/render/scene/gradient.h"

#include <algorithm>

namespace Engine {

namespace {
template <class Key, class Value, class Mix>
Value Sample(const std::vector<Key>& keys, float time, Value fallback, Value (*read)(const Key&),
             Mix mix) {
    if (keys.empty()) {
        return fallback;
    }
    if (time <= keys.front().time) {
        return read(keys.front());
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            // Keys at 0.2 and 0.6 with time 0.3 give t = 0.1 / 0.4 = 0.25, a quarter of the way to
            // the later key.
            const float t = span > 0.0f ? (time - keys[i - 1].time) / span : 1.0f;
            return mix(read(keys[i - 1]), read(keys[i]), t);
        }
    }
    return read(keys.back());
}
} // namespace

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys,
                       std::vector<GradientAlphaKey> alphaKeys) {
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    // Stable, so keys of equal time keep their given order and make a hard step: the first is
    // reached at that time, the second applies just after it.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), byTime);
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), byTime);
    m_colorKeys = std::move(colorKeys);
    m_alphaKeys = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const {
    const Color rgb = Sample<GradientColorKey, Color>(
        m_colorKeys, time, Color::White(), [](const GradientColorKey& k) { return k.color; },
        [](const Color& a, const Color& b, float t) {
            return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
        });
    const float alpha = Sample<GradientAlphaKey, float>(
        m_alphaKeys, time, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float t) { return a + (b - a) * t; });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

} // namespace Engine
