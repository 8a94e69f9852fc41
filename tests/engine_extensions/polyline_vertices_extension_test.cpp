/*
 * Checks the helpers that treat the points of a line renderer as a queue, adding at the end and
 * removing from the front. The tests read the points back from the renderer itself, which the
 * fixture creates anew in a loaded scene for each of them.
 */
#include "engine_extensions/polyline_vertices_extension.h"
#include "fixture/engine_fixture.h"
#include "platform/render/scene/line_renderer.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::EngineExtensions::PolylineVerticesExtension;
using Positions = std::vector<glm::vec3>;

class PolylineVerticesExtensionTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene([this] {
            line = &Engine::GameObject::Create("line").AddComponent<Engine::LineRenderer>();
        });
    }
    // Owned by the loaded scene; set in SetUp, before a test body runs.
    Engine::LineRenderer* line = nullptr;
};

TEST_F(PolylineVerticesExtensionTest, BehavesAsAQueue) {
    const glm::vec3 a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
    PolylineVerticesExtension::PushVertice(*line, a);
    EXPECT_EQ(line->GetPositions(), (Positions{a}));
    PolylineVerticesExtension::PushVertice(*line, b);
    PolylineVerticesExtension::PushVertice(*line, c);
    PolylineVerticesExtension::PopVertice(*line); // the oldest goes
    EXPECT_EQ(line->GetPositions(), (Positions{b, c}));
    EXPECT_EQ(line->positionCount(), 2);
}

TEST_F(PolylineVerticesExtensionTest, EmptyRendererStaysEmpty) {
    PolylineVerticesExtension::PushVertice(*line, glm::vec3(1));
    PolylineVerticesExtension::DeleteAllVertices(*line);
    // Nothing is left to remove, so the count must stay at 0 instead of going negative, and
    // nothing may be logged.
    PolylineVerticesExtension::PopVertice(*line);
    EXPECT_EQ(line->positionCount(), 0);
    EXPECT_TRUE(log.Entries().empty());
}

} // namespace
