// Lanes must answer as the scalar code they stand for, bit for bit: std::max and std::min keep
// their first argument on ties and NaN (a plain vector max does not), signed zeros stay apart.

#include "platform/physics/wheel_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

namespace Lanes = Engine::PhysicsDetail::Lanes;

TEST(WheelLanesTest, MinMaxClampFiniteAndSqrtGiveTheScalarBits) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> values = {0.0f,  -0.0f, 1.0f, -1.0f, 2.5f,         tiny,
                                       -tiny, inf,   -inf, nan,   3.4028235e38f};
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    for (const float a : values) {
        for (const float b : values) {
            for (const float c : values) {
                Lanes::Floats x = Lanes::Splat(0.0f), y = x, z = x;
                for (int lane = 0; lane < Lanes::kWidth; ++lane) { // the pair in several lanes
                    x[lane] = lane % 2 == 0 ? a : b;
                    y[lane] = lane % 2 == 0 ? b : a;
                    z[lane] = c;
                }
                const Lanes::Floats max = Lanes::Max(x, y);
                const Lanes::Floats min = Lanes::Min(x, y);
                const Lanes::Floats clamp = Lanes::Clamp(x, y, z);
                const Lanes::Mask finite = Lanes::Finite(x);
                const Lanes::Floats root = Lanes::Sqrt(x);
                for (int lane = 0; lane < Lanes::kWidth; ++lane) {
                    const float p = x[lane];
                    const float q = y[lane];
                    const float clamped = std::max(q, std::min(c, p));
                    ASSERT_EQ(bits(max[lane]), bits(std::max(p, q))) << p << " " << q;
                    ASSERT_EQ(bits(min[lane]), bits(std::min(p, q))) << p << " " << q;
                    ASSERT_EQ(bits(clamp[lane]), bits(clamped)) << p << " " << q << " " << c;
                    ASSERT_EQ(finite[lane] != 0, std::isfinite(p)) << p;
                    if (!std::isnan(p) && p >= 0.0f) { // a root of a negative is any NaN
                        ASSERT_EQ(bits(root[lane]), bits(std::sqrt(p))) << p;
                    }
                }
            }
        }
    }
}

} // namespace
