#include "platform/core/random.h"

#include <random>

namespace Engine::Random {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(5489u);
    return generator;
}
} // namespace

void InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    std::uniform_int_distribution<int> distribution(min, maxExclusive - 1);
    return distribution(Generator());
}

float Range(float min, float max) {
    if (max <= min) {
        return min;
    }
    // Closed range: the draw is over [0, 1] so both ends can come out.
    const float t = static_cast<float>(Generator()()) / static_cast<float>(std::mt19937::max());
    return min + (max - min) * t;
}

float value() {
    return Range(0.0f, 1.0f);
}

} // namespace Engine::Random
