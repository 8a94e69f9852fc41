// World poses and active flags are cached per object; every change to a transform, a parent link
// or an active flag must reach the whole tree below it. Each case reads every value first (so
// the caches are full), makes one change and compares each object with its value worked out
// afresh from the local values.

#include "fixture/engine_fixture.h"

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Hooks ask their component whether it is active and enabled.
class Part final : public Engine::Component {};

// root > mid > leaf, and other > otherChild, all posed, turned and scaled, each with a part.
struct Tree {
    Engine::GameObject* root;
    Engine::GameObject* mid;
    Engine::GameObject* leaf;
    Engine::GameObject* other;
    Engine::GameObject* otherChild;
    std::vector<Engine::GameObject*> all() const { return {root, mid, leaf, other, otherChild}; }
};

// Parents are made before their children because make links through the parent's pointer. Every
// object gets its own pose, so a product that skips a parent or uses a stale one gives a different
// result.
Tree MakeTree() {
    auto make = [](const char* name, Engine::GameObject* parent, glm::vec3 position,
                   glm::vec3 euler, glm::vec3 scale) {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        if (parent != nullptr) {
            // With false the local values are kept as they are; the setters below then write them
            // relative to the new parent.
            object.transform().SetParent(&parent->transform(), false);
        }
        object.transform().SetLocalPosition(position);
        object.transform().SetLocalEulerAngles(euler);
        object.transform().SetLocalScale(scale);
        object.AddComponent<Part>();
        return &object;
    };
    Tree tree{};
    tree.root = make("root", nullptr, {100.5f, 2, -40}, {0, 30, 0}, {1, 1, 1});
    tree.mid = make("mid", tree.root, {1, 0.5f, 2}, {10, 0, 5}, {2, 2, 2});
    tree.leaf = make("leaf", tree.mid, {0.3f, -0.2f, 1.1f}, {0, -45, 0}, {1, 0.5f, 1});
    tree.other = make("other", nullptr, {-7, 0, 3}, {0, 90, 0}, {3, 3, 3});
    tree.otherChild = make("otherChild", tree.other, {0, 1, 0}, {0, 0, 20}, {1, 1, 1});
    return tree;
}

// Works from local values and parent links alone, so no cached world value can leak into the
// expectation. The order of the products matters: the test compares exactly, and float
// multiplication gives other last bits when grouped differently.
glm::mat4 FreshMatrix(const Engine::Transform& t) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) *
                            glm::mat4_cast(t.localRotation()) *
                            glm::scale(glm::mat4(1.0f), t.localScale());
    return t.parent() ? FreshMatrix(*t.parent()) * local : local;
}
glm::quat FreshRotation(const Engine::Transform& t) {
    return t.parent() ? FreshRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
// Multiplies scales axis by axis and ignores rotation. For the leaf as built: (1, 1, 1) * (2, 2,
// 2) * (1, 0.5, 1) = (2, 1, 2).
glm::vec3 FreshScale(const Engine::Transform& t) {
    return t.parent() ? FreshScale(*t.parent()) * t.localScale() : t.localScale();
}
// An object is active only if its own flag is set, it is not destroyed, and the same holds for
// every ancestor.
bool FreshActive(const Engine::GameObject& object) {
    const Engine::Transform* parent = object.transform().parent();
    return object.activeSelf() && !object.IsDestroyed() &&
           (parent == nullptr || FreshActive(parent->gameObject()));
}

// Without these reads a value could be computed for the first time after the change, and a missed
// invalidation would go unnoticed.
void ReadEverything(const Tree& tree) {
    for (Engine::GameObject* object : tree.all()) {
        const Engine::Transform& t = object->transform();
        (void)t.localToWorldMatrix();
        (void)t.worldToLocalMatrix();
        (void)t.rotation();
        (void)t.lossyScale();
        (void)t.version();
        (void)object->activeInHierarchy();
    }
}

struct Case {
    const char* name;
    std::function<void(Tree&)> change;
    // Names as given in MakeTree. An object left out must keep its version exactly, so a case that
    // changes only active flags has an empty list.
    std::vector<std::string> moved; // objects whose pose version must grow
};

class HierarchyCacheTest : public Testing::EngineTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        // The empty scene comes first, so the tree is built while playing rather than inside a
        // scene build.
        LoadScene([] {});
    }
};

TEST_P(HierarchyCacheTest, EveryCachedValueFollowsTheChange) {
    Tree tree = MakeTree();
    ReadEverything(tree);
    std::map<std::string, std::uint64_t> versionBefore;
    // Keyed by name, which works because the five names in the tree differ.
    for (Engine::GameObject* object : tree.all()) {
        versionBefore[object->name()] = object->transform().version();
    }
    GetParam().change(tree);
    for (Engine::GameObject* object : tree.all()) {
        SCOPED_TRACE(object->name());
        const Engine::Transform& t = object->transform();
        const glm::mat4 matrix = FreshMatrix(t);
        // Bit for bit: the game's results may not move at all.
        EXPECT_EQ(t.localToWorldMatrix(), matrix);
        EXPECT_EQ(t.worldToLocalMatrix(), glm::inverse(matrix));
        // The w of 1 makes the parent's translation count. An object without a parent must return
        // its local position unchanged.
        EXPECT_EQ(t.position(), t.parent() ? glm::vec3(FreshMatrix(*t.parent()) *
                                                       glm::vec4(t.localPosition(), 1.0f))
                                           : t.localPosition());
        EXPECT_EQ(t.rotation(), FreshRotation(t));
        EXPECT_EQ(t.lossyScale(), FreshScale(t));
        EXPECT_EQ(object->activeInHierarchy(), FreshActive(*object));
        // The size check comes first so that GetComponent is not followed when there is no part.
        // An object without one yields false, which still agrees with FreshActive if the object is
        // destroyed.
        EXPECT_EQ(object->GetComponents<Part>().size() == 1 &&
                      object->GetComponent<Part>()->isActiveAndEnabled(),
                  FreshActive(*object));
        const bool moved = std::find(GetParam().moved.begin(), GetParam().moved.end(),
                                     object->name()) != GetParam().moved.end();
        if (moved) {
            EXPECT_GT(t.version(), versionBefore[object->name()]);
        } else {
            // Equality also catches invalidating too much: a change to mid must not touch root,
            // other or otherChild.
            EXPECT_EQ(t.version(), versionBefore[object->name()]);
        }
    }
}

// Every entry runs as a test of its own on a newly made tree, so changes do not add up from one
// entry to the next.
const Case kCases[] = {
    {"RootMoved",
     [](Tree& t) {
         t.root->transform().SetPosition({3, 4, 5});
     },
     {"root", "mid", "leaf"}},
    {"RootTurned",
     [](Tree& t) {
         t.root->transform().SetEulerAngles({0, -60, 10});
     },
     {"root", "mid", "leaf"}},
    {"MidScaled",
     [](Tree& t) {
         // Uneven scale on a parent whose child is turned: the leaf's lossy scale becomes (1, 4,
         // 1) * (1, 0.5, 1) = (1, 2, 1).
         t.mid->transform().SetLocalScale({1, 4, 1});
     },
     {"mid", "leaf"}},
    {"LeafMoved",
     [](Tree& t) {
         t.leaf->transform().Translate({0, 1, 0});
     },
     {"leaf"}},
    {"MidToOtherKeepingLocal",
     [](Tree& t) { t.mid->transform().SetParent(&t.other->transform(), false); },
     {"mid", "leaf"}},
    {"MidToOtherKeepingWorld",
     [](Tree& t) { t.mid->transform().SetParent(&t.otherChild->transform(), true); },
     {"mid", "leaf"}},
    {"MidToRootLevel",
     [](Tree& t) { t.mid->transform().SetParent(nullptr, false); },
     {"mid", "leaf"}},
    {"RootDeactivated", [](Tree& t) { t.root->SetActive(false); }, {}},
    {"MidDeactivatedThenRootOffAndOn",
     [](Tree& t) {
         // Mid's own flag is now off, so switching root back on must leave mid and leaf inactive
         // while root is active again.
         t.mid->SetActive(false);
         t.root->SetActive(false);
         t.root->SetActive(true);
     },
     {}},
    {"LeafUnderInactiveOther",
     [](Tree& t) {
         // The leaf's new parent, otherChild, still has its own flag set; the inactivity comes
         // from one level further up and must reach the leaf through the new link.
         t.other->SetActive(false);
         t.leaf->transform().SetParent(&t.otherChild->transform(), false);
     },
     {"leaf"}},
    {"MidOutOfInactiveRoot",
     [](Tree& t) {
         // The reverse direction: mid and leaf were inactive only because of root, so moving them
         // under the active other must make both active again.
         t.root->SetActive(false);
         t.mid->transform().SetParent(&t.other->transform(), false);
     },
     {"mid", "leaf"}},
    {"LeafUnderDestroyedOther",
     [](Tree& t) {
         // FreshActive counts a destroyed parent as inactive whatever its own flag says, and the
         // leaf's version must still grow on the move.
         Engine::Destroy(*t.other);
         t.leaf->transform().SetParent(&t.other->transform(), false);
     },
     {"leaf"}},
    {"MidDestroyed", [](Tree& t) { Engine::Destroy(*t.mid); }, {"mid", "leaf"}},
};

// The case name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Changes, HierarchyCacheTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
