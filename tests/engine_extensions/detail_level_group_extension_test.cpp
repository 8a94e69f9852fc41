// Which level of detail the renderer drew, as the wheel views ask it: the first level whose
// first renderer was drawn last frame, and only that renderer counts for its level.

#include "engine_extensions/detail_level_group_extension.h"
#include "platform/render/render_fixture.h"
#include "platform/render/scene/lod_group.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::EngineExtensions::DetailLevelGroupExtension;
using Engine::GameObject;
using Engine::LOD;
using Engine::LODGroup;
using Engine::MeshRenderer;

// A car-like group in front of a camera at the origin looking along +z: level 0 is a "Body" cube
// and a "Trim" cube beside it, level 1 a "BodyLow" cube. A group of 2 m fills 1.73 / d of the
// screen at distance d; level 0 down to 0.2 (d = 8.7 m), level 1 down to 0.05 (d = 35 m).
class DetailLevelGroupExtensionTest : public Testing::RenderTest {
protected:
    void SetUp() override {
        LoadScene([this] {
            AddCamera({0, 0, 0}, {0, 0, 1});
            car = &GameObject::Create("Car");
            group = &car->AddComponent<LODGroup>();
            body = &Level("Body", {0, 0, 0});
            trim = &Level("Trim", {0.5f, 0, 0});
            low = &Level("BodyLow", {0, 0, 0});
            group->size = 2.0f;
            group->SetLODs(
                {{0.2f, {Engine::Ref<Engine::Drawable>(body), Engine::Ref<Engine::Drawable>(trim)}},
                 {0.05f, {Engine::Ref<Engine::Drawable>(low)}}});
        });
    }
    MeshRenderer& Level(const std::string& name, const glm::vec3& local) {
        MeshRenderer& renderer = AddCube({0, 0, 0}, Testing::MakeCube(1.0f), {}, name);
        renderer.transform().SetParent(&car->transform(), false);
        renderer.transform().SetLocalPosition(local);
        return renderer;
    }
    std::string Current() const {
        const Engine::Ref<GameObject> found = DetailLevelGroupExtension::GetCurrentLOD(*group);
        return found ? found->name() : "none";
    }

    GameObject* car = nullptr;
    LODGroup* group = nullptr;
    MeshRenderer* body = nullptr;
    MeshRenderer* trim = nullptr;
    MeshRenderer* low = nullptr;
};

TEST_F(DetailLevelGroupExtensionTest, GivesTheDrawnLevelsFirstRendererObject) {
    struct Row {
        glm::vec3 position;
        const char* expected;
    };
    const Row rows[] = {
        {{0, 0, 5}, "Body"},     // near: level 0
        {{0, 0, 20}, "BodyLow"}, // far: level 1
        {{0, 0, 60}, "none"},    // below every threshold: nothing drawn
        {{0, 0, -5}, "none"},    // behind the camera
        {{0, 0, 5}, "Body"},     // back in view
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        car->transform().SetPosition(row.position);
        Frames(1);
        EXPECT_EQ(Current(), row.expected);
    }
}

TEST_F(DetailLevelGroupExtensionTest, BeforeAnyFrameNothingWasDrawn) {
    car->transform().SetPosition({0, 0, 5});
    EXPECT_EQ(Current(), "none");
}

TEST_F(DetailLevelGroupExtensionTest, OnlyTheFirstRendererStandsForItsLevel) {
    // Level 0 is chosen, but its body sits outside the view while its trim is in it: the level
    // does not count as drawn, and level 1 was not drawn either.
    car->transform().SetPosition({0, 0, 5});
    body->transform().SetLocalPosition({-40, 0, 0});
    Frames(1);
    ASSERT_EQ(group->currentLOD(), 0);
    ASSERT_TRUE(trim->isVisible());
    EXPECT_EQ(Current(), "none");

    // With the trim out of view and the body in it, level 0 counts.
    body->transform().SetLocalPosition({0, 0, 0});
    trim->transform().SetLocalPosition({-40, 0, 0});
    Frames(1);
    EXPECT_EQ(Current(), "Body");
}

TEST_F(DetailLevelGroupExtensionTest, LevelsWithoutARendererAreSkipped) {
    car->transform().SetPosition({0, 0, 20});
    group->SetLODs({{0.2f, {}}, {0.05f, {Engine::Ref<Engine::Drawable>(low)}}});
    Frames(1);
    EXPECT_EQ(Current(), "BodyLow");

    Engine::Destroy(low->gameObject()); // the level's only renderer is gone
    Frames(1);
    EXPECT_EQ(Current(), "none");
}

} // namespace
