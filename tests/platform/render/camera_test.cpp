// Camera helpers in the engine's left-handed axes: what the UI and touch-to-world code use.

#include "platform/input/input.h"
#include "render_fixture.h"

namespace Testing {
namespace {

class CameraTest : public RenderTest {
protected:
    void SetUp() override {
        Engine::Screen::SetSize(540, 960);
        LoadScene([this] { camera = &AddCamera({0, 10, -10}, {0, 0, 0}); });
    }
    Engine::Camera* camera = nullptr;
};

TEST_F(CameraTest, PointsAheadLandMidScreenAndRightIsRight) {
    const glm::vec3 ahead = camera->transform().position() + camera->transform().forward() * 7.0f;
    const glm::vec3 middle = camera->WorldToScreenPoint(ahead);
    EXPECT_NEAR(middle.x, 270.0f, 1e-3f);
    EXPECT_NEAR(middle.y, 480.0f, 1e-3f);
    EXPECT_NEAR(middle.z, 7.0f, 1e-4f); // metres along the view

    const glm::vec3 right = camera->WorldToScreenPoint(ahead + camera->transform().right());
    const glm::vec3 up = camera->WorldToScreenPoint(ahead + camera->transform().up());
    EXPECT_GT(right.x, 270.0f);
    EXPECT_NEAR(right.y, 480.0f, 1e-3f);
    EXPECT_GT(up.y, 480.0f); // screen y grows upwards, as touches do

    // The world's +x is to the right of a camera looking along +z.
    Engine::Camera& straight = AddCamera({0, 0, 0}, {0, 0, 1}, "Untagged");
    EXPECT_GT(straight.WorldToScreenPoint({1, 0, 5}).x, 270.0f);
    EXPECT_LT(straight.WorldToScreenPoint({0, 0, -5}).z, 0.0f); // behind: negative depth
}

TEST_F(CameraTest, ScreenPointsAndRaysGoBackToTheWorld) {
    const glm::vec3 points[] = {{0, 0, 0}, {3, -1, 4}, {-5, 2, 1}};
    for (const glm::vec3& point : points) {
        const glm::vec3 screen = camera->WorldToScreenPoint(point);
        const glm::vec3 back = camera->ScreenToWorldPoint(screen);
        EXPECT_NEAR(glm::length(back - point), 0.0f, 1e-3f);

        const Engine::Camera::Ray ray = camera->ScreenPointToRay(glm::vec2(screen));
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        const glm::vec3 toPoint = point - ray.origin;
        // The ray passes through the point.
        EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0.0f, 1e-3f);
        EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
        // It starts on the near plane.
        const glm::vec3 fromEye = ray.origin - camera->transform().position();
        EXPECT_NEAR(glm::dot(fromEye, camera->transform().forward()), camera->nearClipPlane, 1e-4f);
    }
}

TEST_F(CameraTest, ProjectionIsLeftHandedWithGlDepth) {
    camera->nearClipPlane = 1.0f;
    camera->farClipPlane = 100.0f;
    const glm::mat4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    auto ndcDepth = [&](float distance) {
        const glm::vec3 p =
            camera->transform().position() + camera->transform().forward() * distance;
        const glm::vec4 clip = viewProj * glm::vec4(p, 1.0f);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(ndcDepth(1.0f), -1.0f, 1e-4f);
    EXPECT_NEAR(ndcDepth(100.0f), 1.0f, 1e-4f);
    EXPECT_LT(ndcDepth(10.0f), ndcDepth(20.0f));
    EXPECT_NEAR(camera->aspect(), 540.0f / 960.0f, 1e-6f);
}

} // namespace
} // namespace Testing
