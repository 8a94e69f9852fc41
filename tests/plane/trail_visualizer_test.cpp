/*
 * Checks how a trail is drawn: its ribbon gains a position with each step, is emptied when a loop
 * cuts a hole, and leaves a separate outline of that hole behind. The tests load a plane and a
 * trail, wait for the trail's delayed set-up and then mostly move it by hand, one frame a step.
 * The hole and polygon reported by the trail are kept by the fixture, so the outline can be
 * compared with the polygon that was really cut.
 */
#include "plane/trail_fixture.h"

#include <gtest/gtest.h>

namespace Brimvale::Core::GamePlay {

namespace {

using glm::vec2;
using glm::vec3;

// Two runs across, then a stroke down through both: a loop whose polygon has 7 vertices.
const vec3 kZigzag[] = {{10.0f, 0.5f, 0.1f},
                        {10.5f, 0.5f, 2.0f},
                        {1.0f, 0.5f, 2.1f},
                        {5.0f, 0.5f, 3.0f},
                        {5.2f, 0.5f, -1.0f}};

class TrailVisualizerTest : public Testing::TrailTest {
protected:
    // Loads the usual scene and starts listening for holes. The handler is added once the scene is
    // loaded, before any test moves the trail.
    DestructingTrail& LoadTrail(double lifeTime = 30.0) {
        DestructingTrail* trail = nullptr;
        LoadScene([&] {
            AddPlane(40, 1.0f, 10.0f);
            trail = &AddTrail({0.0f, 0.5f, 0.0f}, 0.5f, lifeTime);
        });
        // Keeps a copy of the polygon for later comparison. Another hole would overwrite both
        // fields, so they describe the latest one.
        trail->OnBlackHoleMake.Add([this](BlackHole& hole, const std::vector<vec2>& polygon) {
            this->hole = &hole;
            this->polygon = polygon;
        });
        return *trail;
    }
    // The outline copies: objects carrying a polyline renderer but no trail.
    static std::vector<Engine::LineRenderer*> Outlines() {
        std::vector<Engine::LineRenderer*> outlines;
        // Searches all objects, so the trail's own ribbon turns up too and has to be filtered out.
        for (Engine::LineRenderer* line : Engine::FindObjectsOfType<Engine::LineRenderer>()) {
            if (line->gameObject().GetComponent<DestructingTrail>() == nullptr) {
                outlines.push_back(line);
            }
        }
        return outlines;
    }
    BlackHole* hole = nullptr;
    std::vector<vec2> polygon;
};

TEST_F(TrailVisualizerTest, DrawsEveryPointButTheOldest) {
    DestructingTrail& trail = LoadTrail();
    WaitForSetUp(trail);
    const vec3 points[] = {{3, 0.5f, 0}, {6, 0.7f, 1}, {9, 0.9f, 1}};
    for (const vec3& point : points) {
        StepAt(trail, point);
    }
    // The point laid at set-up plus the three steps. The set-up point is the oldest, so it is the
    // one missing from the drawing.
    EXPECT_EQ(trail.polyLine().GetLength(), 4);
    EXPECT_EQ(Renderer(trail).GetPositions(),
              std::vector<vec3>(std::begin(points), std::end(points)));
}

TEST_F(TrailVisualizerTest, TheLastPointExpiringLeavesTheEmptyDrawingEmpty) {
    DestructingTrail& trail = LoadTrail(1.2);
    WaitForSetUp(trail);
    // The trail is not moved, so it has just its first point, which is not drawn. When that point
    // expires there is no drawn position to remove, and the count must stay at 0.
    Seconds(0.5);
    EXPECT_EQ(trail.polyLine().GetLength(), 0);
    EXPECT_EQ(Renderer(trail).positionCount(), 0);
}

TEST_F(TrailVisualizerTest, AHoleLeavesItsOutlineOnTheGroundAndClearsTheTrail) {
    DestructingTrail& trail = LoadTrail();
    auto& ribbon = Renderer(trail);
    // Values set on the ribbon here are looked for on the outline, to show that it copies this
    // renderer.
    ribbon.startWidth = 1.25f;
    ribbon.endColor = Engine::Color{0.1f, 0.9f, 1.0f, 1.0f};
    WaitForSetUp(trail);
    for (const vec3& point : kZigzag) {
        // The last step closes the loop, so the hole is reported during this walk.
        StepAt(trail, point);
    }
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(ribbon.positionCount(), 0);

    const std::vector<Engine::LineRenderer*> outlines = Outlines();
    ASSERT_EQ(outlines.size(), 1u);
    Engine::LineRenderer& outline = *outlines[0];
    ASSERT_EQ(polygon.size(), 7u);
    ASSERT_EQ(outline.positionCount(), 7);
    const float height = hole->transform().position().y;
    EXPECT_EQ(height, 0.5f); // where the trail was when the loop closed
    for (int i = 0; i < 7; ++i) {
        const vec2& vertex = polygon[static_cast<size_t>(i)];
        // Polygon points are (x, z), so their y becomes the world z and the height is put between.
        EXPECT_EQ(outline.GetPosition(i), vec3(vertex.x, height, vertex.y));
    }
    // A copy of the trail's renderer, lying flat at the origin, without the trail behaviours.
    Engine::GameObject& copy = outline.gameObject();
    EXPECT_EQ(outline.startWidth, 1.25f);
    EXPECT_EQ(outline.endColor, ribbon.endColor);
    EXPECT_EQ(copy.transform().position(), vec3(0.0f));
    EXPECT_NEAR(copy.transform().eulerAngles().x, 90.0f, 1e-3f);
    EXPECT_EQ(copy.transform().parent(), nullptr);
    // Outlines already leaves out objects with a trail, so just the visualizer remains to be
    // checked.
    EXPECT_EQ(copy.GetComponent<DestructingTrailVisualizer>(), nullptr);

    // Drawing resumes with the next point; the outline stays as it is, also once the trail goes.
    StepAt(trail, {8.0f, 0.5f, -4.0f});
    // Counted from the emptied ribbon: the points of the closed loop do not come back.
    EXPECT_EQ(ribbon.positionCount(), 1);
    // The outline has no parent, so removing the trail's object must not take it along.
    Engine::Destroy(trail.gameObject());
    Frames(1);
    EXPECT_FALSE(copy.IsDestroyed());
    EXPECT_EQ(outline.positionCount(), 7);
}

TEST_F(TrailVisualizerTest, OutlinesTakeTheTrailsWorldScale) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(40, 1.0f, 10.0f);
        auto& car = Engine::GameObject::Create("Car");
        // Uneven on purpose, so the axis matters: with the trail's own 1.5, its world scale on x
        // is 2 * 1.5 = 3.
        car.transform().SetLocalScale({2.0f, 3.0f, 4.0f});
        trail = &AddTrail({0.0f, 0.5f, 0.0f}, 0.5f, 30.0);
        trail->transform().SetParent(&car.transform(), false);
        trail->transform().SetLocalScale(vec3(1.5f));
    });
    WaitForSetUp(*trail);
    for (const vec3& point : kZigzag) {
        // Steps set world positions, so the loop closes as in the unscaled scene.
        StepAt(*trail, point);
    }
    const std::vector<Engine::LineRenderer*> outlines = Outlines();
    ASSERT_EQ(outlines.size(), 1u);
    // The copy's own local scale (the trail's, 1.5) times the trail's world scale on x (3).
    EXPECT_EQ(outlines[0]->transform().localScale(), vec3(1.5f * 3.0f));
}

TEST_F(TrailVisualizerTest, WithoutARendererItReportsAndTheTrailStillCuts) {
    DestructingTrail* trail = nullptr;
    LoadScene([&] {
        AddPlane(40, 1.0f, 10.0f);
        // Built by hand because AddTrail puts a LineRenderer on the object.
        auto& object = Engine::GameObject::Create("Bare");
        object.transform().SetPosition({0.0f, 0.5f, 0.0f});
        trail = &object.AddComponent<DestructingTrail>();
        trail->m_approximationAmount = 0.5f;
        trail->m_lifeTime = 30.0;
        object.AddComponent<DestructingTrailVisualizer>();
    });
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "DestructingTrailVisualizer Bare: needs a LineRenderer and a "
                             "DestructingTrail on its object; the trail is not drawn"));
    WaitForSetUp(*trail);
    for (const vec3& point : kZigzag) {
        StepAt(*trail, point);
    }
    // The fixture clears the statistics when it is constructed, so this counts the one hole cut
    // here.
    EXPECT_EQ(Engine::Stats::Get("holes_cut"), 1.0);
    EXPECT_TRUE(Outlines().empty());
}

} // namespace
} // namespace Brimvale::Core::GamePlay
