#include "platform/core/math.h"
#include "platform/core/random.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using Engine::Math::SignedAngle;

TEST(MathTest, SignedAngleFollowsTheLeftHandedAxes) {
    const glm::vec3 up(0, 1, 0), forward(0, 0, 1), right(1, 0, 0);
    EXPECT_NEAR(SignedAngle(forward, right, up), 90.0f, 1e-4f); // turning right is positive
    EXPECT_NEAR(SignedAngle(forward, -right, up), -90.0f, 1e-4f);
    EXPECT_EQ(SignedAngle(forward, forward, up), 0.0f);
    // Straight behind: the cross product is zero, which counts as positive.
    EXPECT_NEAR(SignedAngle(forward, -forward, up), 180.0f, 1e-3f);
    EXPECT_EQ(SignedAngle(glm::vec3(0), forward, up), 0.0f);
}

TEST(MathTest, EulerAnglesApplyZThenXThenY) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward; // where +z ends up
    } cases[] = {
        {{0, 90, 0}, {1, 0, 0}},  // yaw right
        {{90, 0, 0}, {0, -1, 0}}, // pitch down
        {{0, 0, 90}, {0, 0, 1}},  // roll leaves forward
        {{90, 90, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec3 forward = Engine::Math::EulerToQuat(c.euler) * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::distance(forward, c.forward), 0.0f, 1e-5f)
            << c.euler.x << "," << c.euler.y;
    }
    const glm::vec3 euler(30, 200, 10);
    const glm::vec3 back = Engine::Math::QuatToEuler(Engine::Math::EulerToQuat(euler));
    EXPECT_NEAR(glm::distance(back, euler), 0.0f, 1e-3f);
    // Roll about z then yaw: z goes first, so the right axis tilts before it turns.
    const glm::vec3 right = Engine::Math::EulerToQuat({0, 90, 90}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(glm::distance(right, glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST(MathTest, RandomIsSeededAndStaysInRange) {
    Engine::Random::InitState(7);
    const int first = Engine::Random::Range(0, 1000);
    Engine::Random::InitState(7);
    EXPECT_EQ(Engine::Random::Range(0, 1000), first);
    for (int i = 0; i < 1000; ++i) {
        const int drawn = Engine::Random::Range(2, 5);
        EXPECT_TRUE(drawn >= 2 && drawn < 5);
        const float f = Engine::Random::Range(-1.0f, 1.0f);
        EXPECT_TRUE(f >= -1.0f && f <= 1.0f);
    }
    EXPECT_EQ(Engine::Random::Range(3, 3), 3); // empty range gives min
}

} // namespace
