// Level-of-detail choice by height on screen, and the visibility of each level's renderers.

#include "platform/core/resources.h"
#include "platform/render/scene/lod_group.h"
#include "render_fixture.h"

namespace Testing {
namespace {

using Engine::GameObject;
using Engine::LOD;
using Engine::LODGroup;
using Engine::MeshRenderer;

class LodTest : public RenderTest {
protected:
    // A group of three levels, each one cube of edge 2 on its own child; thresholds 0.5, 0.2
    // and 0.05 of the screen height. The camera at the origin looks along +z with a 60 degree
    // field, so the group fills 2 / (2 d tan 30) = 1.732 / d of the screen at distance d.
    void SetUp() override {
        LoadScene([this] {
            AddCamera({0, 0, 0}, {0, 0, 1});
            root = &GameObject::Create("Car");
            group = &root->AddComponent<LODGroup>();
            std::vector<LOD> lods;
            const float thresholds[] = {0.5f, 0.2f, 0.05f};
            for (int i = 0; i < 3; ++i) {
                MeshRenderer& level = AddCube({0, 0, 0}, MakeCube(2.0f), Engine::Color::White(),
                                              "LOD" + std::to_string(i));
                level.transform().SetParent(&root->transform(), false);
                levels.push_back(&level);
                lods.push_back({thresholds[i], {Engine::Ref<Engine::Drawable>(level)}});
            }
            group->SetLODs(std::move(lods));
        });
    }
    std::vector<bool> Visible() const {
        std::vector<bool> result;
        for (const MeshRenderer* level : levels) {
            result.push_back(level->isVisible());
        }
        return result;
    }

    GameObject* root = nullptr;
    LODGroup* group = nullptr;
    std::vector<MeshRenderer*> levels;
};

TEST_F(LodTest, TheLevelFollowsTheHeightOnScreen) {
    struct Row {
        float distance;
        int level; // -1: smaller than the last threshold, nothing drawn
    };
    const Row rows[] = {
        {2.0f, 0},   // 0.87 of the screen
        {3.4f, 0},   // 0.51: just above the first threshold
        {3.5f, 1},   // 0.49: just below it
        {5.0f, 1},   // 0.35
        {20.0f, 2},  // 0.087
        {34.0f, 2},  // 0.051
        {35.0f, -1}, // 0.049
        {50.0f, -1}, // 0.035
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        root->transform().SetPosition({0, 0, row.distance});
        Frames(1);
        EXPECT_EQ(group->currentLOD(), row.level);
        std::vector<bool> expected(3, false);
        if (row.level >= 0) {
            expected[static_cast<size_t>(row.level)] = true;
        }
        EXPECT_EQ(Visible(), expected);
    }
}

TEST_F(LodTest, AGivenSizeIsScaledWithTheObject) {
    group->size = 1.0f;
    root->transform().SetLocalScale(glm::vec3(4.0f)); // 4 m: 3.46 / d of the screen
    root->transform().SetPosition({0, 0, 10.0f});     // 0.35
    Frames(1);
    EXPECT_EQ(group->currentLOD(), 1);
    root->transform().SetLocalScale(glm::vec3(1.0f)); // 1 m at 10 m: 0.087
    Frames(1);
    EXPECT_EQ(group->currentLOD(), 2);
}

TEST_F(LodTest, OffScreenNothingIsVisibleAndADisabledGroupDrawsEveryLevel) {
    root->transform().SetPosition({0, 0, -5}); // behind the camera
    Frames(1);
    EXPECT_EQ(Visible(), std::vector<bool>(3, false));

    root->transform().SetPosition({0, 0, 5});
    group->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Visible(), std::vector<bool>(3, true));
}

TEST_F(LodTest, AClonedGroupUsesItsOwnRenderers) {
    root->transform().SetPosition({0, 0, 5});
    GameObject& copy = Engine::Instantiate(*root);
    auto* copyGroup = copy.GetComponent<LODGroup>();
    ASSERT_NE(copyGroup, nullptr);
    for (int level = 0; level < 3; ++level) {
        const Engine::Drawable* renderer =
            copyGroup->GetLODs()[static_cast<size_t>(level)].renderers[0].Get();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->transform().IsChildOf(copy.transform()));
        EXPECT_EQ(renderer->name(), "LOD" + std::to_string(level));
    }
    // Moved away, the copy shows its far level while the original keeps its near one.
    copy.transform().SetPosition({0, 0, 20});
    Frames(1);
    EXPECT_EQ(group->currentLOD(), 1);
    EXPECT_EQ(copyGroup->currentLOD(), 2);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
}

TEST_F(LodTest, ThresholdsThatRiseAreReported) {
    group->SetLODs({{0.1f, {}}, {0.5f, {}}});
    EXPECT_EQ(log.Count(Engine::Log::Level::Error,
                        "LODGroup: level 1 has a higher screen height threshold than the level "
                        "before it"),
              1);
    EXPECT_EQ(group->lodCount(), 2);
}

} // namespace
} // namespace Testing
