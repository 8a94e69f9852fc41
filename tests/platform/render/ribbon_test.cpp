// The ribbon a line is drawn with: vertex pairs, loops, widths, colours and the way it faces.

#include "platform/render/ribbon.h"
#include "platform/render/scene/line_renderer.h"
#include "render_fixture.h"

#include <cmath>

namespace Testing {
namespace {

using Engine::LineRenderer;
using Engine::Ribbon;

class RibbonTest : public RenderTest {
protected:
    void SetUp() override {
        LoadScene(
            [this] { line = &Engine::GameObject::Create("Trail").AddComponent<LineRenderer>(); });
    }
    // The camera high above, as a top-down view of lines on the ground.
    Ribbon Build(const glm::vec3& camera = {5, 1e4f, 5}) {
        Ribbon ribbon;
        Engine::BuildRibbon(*line, camera, ribbon);
        return ribbon;
    }
    static float Across(const Ribbon& ribbon, size_t pair) {
        return glm::length(ribbon.vertices[2 * pair].position -
                           ribbon.vertices[2 * pair + 1].position);
    }
    LineRenderer* line = nullptr;
};

TEST_F(RibbonTest, OpenAndClosedLines) {
    struct Row {
        const char* what;
        std::vector<glm::vec3> positions;
        bool loop;
        size_t vertices;
        size_t triangles;
    };
    const Row rows[] = {
        {"empty", {}, false, 0, 0},
        {"one position", {{0, 0, 0}}, true, 0, 0},
        {"one segment", {{0, 0, 0}, {4, 0, 0}}, false, 4, 2},
        {"three positions", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, false, 6, 4},
        {"three positions closed", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, true, 8, 6},
        {"square closed", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, true, 10, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        line->SetPositions(row.positions);
        line->loop = row.loop;
        const Ribbon ribbon = Build();
        EXPECT_EQ(ribbon.vertices.size(), row.vertices);
        EXPECT_EQ(ribbon.indices.size(), row.triangles * 3);
        for (std::uint32_t index : ribbon.indices) {
            EXPECT_LT(index, ribbon.vertices.size());
        }
    }
}

TEST_F(RibbonTest, ClosedLinesEndWhereTheyStartWithTheEndColour) {
    line->SetPositions({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}});
    line->loop = true;
    line->startColor = {1, 0, 0, 1};
    line->endColor = {0, 0, 1, 0};
    const Ribbon ribbon = Build();
    ASSERT_EQ(ribbon.vertices.size(), 10u);
    for (int side = 0; side < 2; ++side) {
        EXPECT_NEAR(
            glm::length(ribbon.vertices[8 + side].position - ribbon.vertices[side].position), 0.0f,
            1e-5f);
    }
    EXPECT_EQ(ribbon.vertices[0].color, line->startColor);
    EXPECT_EQ(ribbon.vertices[9].color, line->endColor);
    // The closing segment counts: a quarter of the way round at each corner.
    EXPECT_NEAR(ribbon.vertices[2].uv.x, 0.25f, 1e-5f);
    EXPECT_NEAR(ribbon.vertices[2].color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(ribbon.vertices[6].color.a, 0.25f, 1e-5f);
}

TEST_F(RibbonTest, WidthRunsFromStartToEndAndCornersKeepIt) {
    line->SetPositions({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    line->startWidth = 1.0f;
    line->endWidth = 3.0f;
    const Ribbon ribbon = Build();
    EXPECT_NEAR(Across(ribbon, 0), 1.0f, 1e-4f);
    EXPECT_NEAR(Across(ribbon, 1), 1.5f, 1e-4f); // a quarter of the length
    EXPECT_NEAR(Across(ribbon, 3), 3.0f, 1e-4f);
    // The right-angle corner is mitred: both legs keep their width there (2.0 at the half).
    EXPECT_NEAR(Across(ribbon, 2), 2.0f * std::sqrt(2.0f), 1e-3f);
    // Seen from above, a line on the ground lies flat: all its vertices at ground height.
    for (const auto& v : ribbon.vertices) {
        EXPECT_NEAR(v.position.y, 0.0f, 1e-3f);
    }
}

// A hole's outline ends by turning back along the crossed segment: the ribbon folds there and
// reaches no further past the turn than its half width, where a mitre would throw a spike.
TEST_F(RibbonTest, ALineThatTurnsBackFoldsWithoutASpike) {
    struct Row {
        const char* what;
        glm::vec3 back; // where the line goes after the turn at (10, 0, 0)
    };
    const Row rows[] = {
        {"straight back", {0, 0, 0}},
        {"back at a slant", {0, 0, 0.8f}},
        {"back at a wider slant", {0, 0, 3.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        line->SetPositions({{0, 0, 0}, {10, 0, 0}, row.back});
        line->startWidth = line->endWidth = 1.6f;
        const Ribbon ribbon = Build();
        for (const auto& v : ribbon.vertices) {
            EXPECT_LE(v.position.x, 10.0f + 0.8f + 1e-3f);
        }
    }
}

TEST_F(RibbonTest, FacesTheCameraOrTheObjectsForwardAxis) {
    line->SetPositions({{0, 0, 0}, {10, 0, 0}});
    line->startWidth = line->endWidth = 2.0f;
    // Seen from the side (along z), the ribbon stands upright, square to the view.
    Ribbon ribbon = Build({5, 0, -20});
    glm::vec3 across = ribbon.vertices[0].position - ribbon.vertices[1].position;
    EXPECT_NEAR(std::fabs(across.y), 2.0f, 1e-3f);

    // Turned (90, 0, 0), the object's forward points down: the ribbon lies flat whatever the view.
    line->transform().SetEulerAngles({90, 0, 0});
    line->alignment = LineRenderer::Alignment::TransformZ;
    ribbon = Build({5, 0, -20});
    across = ribbon.vertices[0].position - ribbon.vertices[1].position;
    EXPECT_NEAR(across.y, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(across.z), 2.0f, 1e-4f);
}

TEST_F(RibbonTest, LocalPositionsFollowTheObjectAndRepeatsStayFinite) {
    line->useWorldSpace = false;
    line->transform().SetPosition({100, 0, 0});
    line->transform().SetLocalScale(glm::vec3(2.0f));
    line->SetPositions({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    const Ribbon ribbon = Build({101, 50, 0});
    ASSERT_EQ(ribbon.vertices.size(), 8u);
    EXPECT_NEAR(ribbon.vertices[0].position.x, 100.0f, 1e-4f);
    EXPECT_NEAR(ribbon.vertices[7].position.x, 102.0f, 1e-4f);
    for (const auto& v : ribbon.vertices) {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                    std::isfinite(v.position.z));
        EXPECT_TRUE(std::isfinite(v.uv.x));
    }
    EXPECT_NEAR(Across(ribbon, 1), 0.5f, 1e-4f); // widths are metres, not scaled
}

} // namespace
} // namespace Testing
