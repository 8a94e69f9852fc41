#pragma once
// Vector helpers the game's formulas use, in the engine's left-handed axes.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine::Math {

inline constexpr float MaxFloat = 3.40282347e38f;
inline constexpr float Deg2Rad = 0.0174532924f;
inline constexpr float Rad2Deg = 57.29578f;

// Unsigned angle in degrees between two directions (0 when either is zero).
float Angle(const glm::vec3& from, const glm::vec3& to);
// Signed angle in degrees from `from` to `to` about `axis`; the sign of the cross product's
// component along `axis`, positive when that is zero.
float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
float Angle(const glm::vec2& from, const glm::vec2& to);

// Euler angles in degrees, applied z, then x, then y; results in [0, 360).
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& rotation);

float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t); // t clamped to [0, 1]
float MoveTowards(float current, float target, float maxDelta);
// -1 for negative values, else 1 (zero counts as positive).
float Sign(float value);

} // namespace Engine::Math
