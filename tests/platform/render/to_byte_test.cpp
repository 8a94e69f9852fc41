// A colour channel's byte: lround's rounding (halves away from zero) of the clamped channel,
// exactly, at every step where a byte changes, across the whole range and past its ends.

#include "platform/render/render_gl.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

std::uint8_t Reference(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

TEST(ToByte, RoundsAsLroundAtEveryByteBoundaryAndOutsideTheRange) {
    for (int k = 0; k < 255; ++k) {
        // The channel values whose scaled value sits on or next to k + 0.5.
        float value = (static_cast<float>(k) + 0.5f) / 255.0f;
        for (int i = 0; i < 8; ++i) {
            value = std::nextafter(value, 0.0f);
        }
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(Engine::ToByte(value), Reference(value)) << value;
            value = std::nextafter(value, 1.0f);
        }
    }
    for (float value = -0.25f; value <= 1.25f; value += 1.0f / 65536.0f) {
        ASSERT_EQ(Engine::ToByte(value), Reference(value)) << value;
    }
    for (const float value :
         {0.0f, -0.0f, 1.0f, std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(Engine::ToByte(value), Reference(value)) << value;
    }
    EXPECT_EQ(Engine::ToByte(std::numeric_limits<float>::quiet_NaN()), 0);
}

} // namespace
