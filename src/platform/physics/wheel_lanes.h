#pragma once
// Floats of several bodies side by side, one body per lane, for the wheel solver: the bodies'
// iterations are independent chains, and one chain of lanes costs about what one body did. Every
// lane does the scalar code's own operations in its order (no fused or reordered arithmetic), and
// min, max and the finite test keep std::min, std::max and std::isfinite's answers for equal
// values, signed zeros and NaN, so a body's floats do not depend on the lanes beside it.

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace Engine::PhysicsDetail::Lanes {

inline constexpr int kWidth = 4;

using Floats = float __attribute__((vector_size(4 * kWidth)));
using Mask = std::int32_t __attribute__((vector_size(4 * kWidth))); // all bits set: true

inline Floats Splat(float value) {
    Floats result;
    for (int lane = 0; lane < kWidth; ++lane) {
        result[lane] = value;
    }
    return result;
}

// a where the mask is set, b elsewhere.
inline Floats Select(Mask mask, Floats a, Floats b) {
    return reinterpret_cast<Floats>((reinterpret_cast<Mask>(a) & mask) |
                                    (reinterpret_cast<Mask>(b) & ~mask));
}

// std::max(a, b): a < b ? b : a.
inline Floats Max(Floats a, Floats b) {
    return Select(a < b, b, a);
}
// std::min(a, b): b < a ? b : a.
inline Floats Min(Floats a, Floats b) {
    return Select(b < a, b, a);
}
// std::max(low, std::min(high, value)).
inline Floats Clamp(Floats value, Floats low, Floats high) {
    return Max(low, Min(high, value));
}

// std::isfinite: the exponent is not all ones.
inline Mask Finite(Floats value) {
    const Mask bits = reinterpret_cast<Mask>(value) & 0x7f800000;
    return bits != 0x7f800000;
}

// Correctly rounded in every lane, as std::sqrt is.
inline Floats Sqrt(Floats value) {
    static_assert(kWidth == 4, "one vector register of lanes");
#if defined(__SSE2__)
    return reinterpret_cast<Floats>(_mm_sqrt_ps(reinterpret_cast<__m128>(value)));
#elif defined(__aarch64__)
    return reinterpret_cast<Floats>(vsqrtq_f32(reinterpret_cast<float32x4_t>(value)));
#else
    Floats result;
    for (int lane = 0; lane < kWidth; ++lane) {
        result[lane] = std::sqrt(value[lane]);
    }
    return result;
#endif
}

// Three lanes of floats: a btVector3 per lane, with btVector3's arithmetic.
struct Vec3 {
    Floats x, y, z;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Vec3 operator*(const Vec3& a, Floats s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Floats Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 Select(Mask mask, const Vec3& a, const Vec3& b) {
    return {Select(mask, a.x, b.x), Select(mask, a.y, b.y), Select(mask, a.z, b.z)};
}

// A btMatrix3x3 per lane, by rows.
struct Mat3 {
    Vec3 rows[3];
};

// btMatrix3x3 * btVector3: each row dotted with the vector.
inline Vec3 operator*(const Mat3& m, const Vec3& v) {
    return {Dot(m.rows[0], v), Dot(m.rows[1], v), Dot(m.rows[2], v)};
}

} // namespace Engine::PhysicsDetail::Lanes
