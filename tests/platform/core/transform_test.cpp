/*
 * Checks how transforms combine down a hierarchy, what reparenting keeps, how siblings are ordered
 * and how angles read back. Tests run in an empty scene, create their own objects and compare
 * vectors within a small distance to absorb rounding from rotations.
 */
#include "fixture/engine_fixture.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

class TransformTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene([] {});
    }
    static void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
        EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << a.x << " " << a.y << " " << a.z;
    }
};

TEST_F(TransformTest, ChildFollowsParentPoseAndScale) {
    auto& parent = Engine::GameObject::Create("parent").transform();
    auto& child = Engine::GameObject::Create("child").transform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetParent(&parent, false); // local values stay
    child.SetLocalPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0), then
    // moved by the parent's (10, 0, 0).
    ExpectNear(child.position(), {12, 0, 0}); // forward of a parent turned right is +x
    ExpectNear(child.forward(), {1, 0, 0});
    ExpectNear(child.right(), {0, 0, -1});
    ExpectNear(child.lossyScale(), {2, 2, 2});
    ExpectNear(parent.InverseTransformPoint(child.position()), {0, 0, 1});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseUnlessAsked) {
    auto& parent = Engine::GameObject::Create("parent").transform();
    parent.SetPosition({5, 1, 0});
    parent.SetEulerAngles({0, 45, 0});
    auto& child = Engine::GameObject::Create("child").transform();
    child.SetPosition({1, 2, 3});
    child.SetParent(&parent);
    ExpectNear(child.position(), {1, 2, 3});
    child.SetParent(nullptr);
    ExpectNear(child.position(), {1, 2, 3});
    // Without a parent, local and world position are the same, so (1, 2, 3) is what stays as the
    // local value here.
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition(), {1, 2, 3});
}

TEST_F(TransformTest, ChildrenKeepSiblingOrderAndCyclesAreRefused) {
    auto& root = Engine::GameObject::Create("root").transform();
    for (const char* name : {"a", "b", "c"}) {
        Engine::GameObject::Create(name).transform().SetParent(&root);
    }
    // The order becomes c, a, b, which puts "a" at index 1.
    root.GetChild(2).SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0).gameObject().name(), "c");
    EXPECT_EQ(root.Find("a")->GetSiblingIndex(), 1);
    EXPECT_EQ(root.Find("missing"), nullptr);
    // This would make root a child of its own child. The call logs an error and leaves root
    // without a parent.
    root.SetParent(root.Find("a"));
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "A transform cannot become a child of itself or of its own children"));
}

TEST_F(TransformTest, EulerAnglesReadBackAsSet) {
    auto& t = Engine::GameObject::Create("t").transform();
    t.SetEulerAngles({10, 270, 5});
    ExpectNear(t.eulerAngles(), {10, 270, 5});
    t.SetEulerAngles({0, -90, 0});
    // Angles read back from 0 upwards, so -90 returns as 270.
    ExpectNear(t.eulerAngles(), {0, 270, 0});
}

} // namespace
