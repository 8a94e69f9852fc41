/*
 * Checks when component hooks run: in a scene build, in a frame, and on enabling, destroying and
 * cloning. Probes append their hook names to the fixture's journal, so one comparison settles
 * which hooks ran and in what order. A test loads a scene, then changes objects or runs frames;
 * where the journal is cleared in between, only what follows is compared. Because entries pile up
 * otherwise, an expected list without a clear covers everything since the test began.
 */
#include "fixture/engine_fixture.h"
#include "platform/core/probe.h"
#include "platform/core/system.h"

#include <gtest/gtest.h>

namespace {

using Testing::Journal;
using Testing::Probe;

class LifecycleTest : public Testing::EngineTest {
protected:
    Journal journal;
};

TEST_F(LifecycleTest, SceneLoadRunsHooksObjectByObjectInCreationOrderAfterTheBuild) {
    LoadScene([&] {
        auto& a = Engine::GameObject::Create("a");
        a.AddComponent<Probe>(journal).value = -3;
        journal.push_back("built a");
        auto& b = Engine::GameObject::Create("b");
        b.AddComponent<Probe>(journal);
        auto& hidden = Engine::GameObject::Create("hidden");
        hidden.AddComponent<Probe>(journal);
        // Switched off after its component was added. As hooks wait for the end of the build, the
        // object still gets OnValidate but neither Awake nor OnEnable.
        hidden.SetActive(false);
        journal.push_back("built all");
    });
    EXPECT_EQ(journal,
              (Journal{"built a", "built all", "a.OnValidate", "b.OnValidate", "hidden.OnValidate",
                       "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedWhilePlayingGetsItsHooksInsideTheAddCall) {
    LoadScene([] {});
    auto& object = Engine::GameObject::Create("late");
    object.AddComponent<Probe>(journal);
    // No frame has run, so both hooks came from AddComponent itself. OnValidate is absent, unlike
    // in a scene build.
    EXPECT_EQ(journal, (Journal{"late.Awake", "late.OnEnable"}));
}

TEST_F(LifecycleTest, FrameRunsItsStepsInOrder) {
    Testing::SystemProbe system(journal);
    runtime.AddSystem(system);
    LoadScene([&] { Engine::GameObject::Create("p").AddComponent<Probe>(journal); });
    // Drops the hooks of the load, but Start is still to come: it belongs to the first frame.
    journal.clear();
    runtime.Frame(0.04); // two physics steps
    EXPECT_EQ(journal,
              (Journal{"system.ReadInput", "p.Start", "p.FixedUpdate", "system.PhysicsStep",
                       "system.AfterPhysicsStep", "p.FixedUpdate", "system.PhysicsStep",
                       "system.AfterPhysicsStep", "p.Update", "system.LateFrame", "system.Render",
                       "system.SafePoint", "system.EndFrame"}));
    journal.clear();
    // Physics advances in steps of 0.02 s, so 0.04 gave two and 0.01 gives none. Start does not
    // appear again either.
    runtime.Frame(0.01); // below one step: no physics this frame
    EXPECT_EQ(journal, (Journal{"system.ReadInput", "p.Update", "system.LateFrame", "system.Render",
                                "system.SafePoint", "system.EndFrame"}));
    // The system is a local of this test while the runtime belongs to the fixture and outlives it,
    // so it must be taken out before it goes out of scope.
    runtime.RemoveSystem(system);
}

TEST_F(LifecycleTest, LongFrameIsCappedAndTimeScaleSlowsPhysics) {
    LoadScene([] {});
    runtime.Frame(3.0); // a hitch counts as 0.1 s: five steps, not 150
    EXPECT_EQ(runtime.fixedStepCount(), 5);
    Engine::Time::SetTimeScale(0.5f);
    runtime.Frame(0.04);
    // The count runs on from the five above: 0.04 s at half speed is 0.02 s of game time, which is
    // one more step.
    EXPECT_EQ(runtime.fixedStepCount(), 6);
    EXPECT_FLOAT_EQ(Engine::Time::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Engine::Time::unscaledDeltaTime(), 0.04f);
}

TEST_F(LifecycleTest, DisabledBehaviourGetsNoFrameHooksAndStartsWhenEnabled) {
    Probe* probe = nullptr;
    LoadScene([&] {
        probe = &Engine::GameObject::Create("p").AddComponent<Probe>(journal);
        probe->SetEnabled(false);
    });
    // Awake depends on the object being active, not on the component being enabled, so it has
    // already run; OnEnable has not.
    EXPECT_EQ(journal, (Journal{"p.OnValidate", "p.Awake"}));
    Frames(2);
    EXPECT_EQ(journal.size(), 2u);
    probe->SetEnabled(true);
    // Shorter than a physics step, which keeps FixedUpdate out of the expected list.
    runtime.Frame(0.01);
    EXPECT_EQ(journal, (Journal{"p.OnValidate", "p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesItsChildrenAndWakesThemLater) {
    Engine::GameObject* parent = nullptr;
    LoadScene([&] {
        parent = &Engine::GameObject::Create("parent");
        parent->SetActive(false);
        auto& child = Engine::GameObject::Create("child");
        // The child's own flag stays set; it is inactive only through its parent, and it is linked
        // before the probe is added.
        child.transform().SetParent(&parent->transform());
        child.AddComponent<Probe>(journal);
    });
    EXPECT_EQ(journal, (Journal{"child.OnValidate"})); // never awake while inactive
    parent->SetActive(true);
    // No frame runs between the two switches, so Start never gets its turn and OnEnable is
    // followed directly by OnDisable.
    parent->SetActive(false);
    EXPECT_EQ(journal,
              (Journal{"child.OnValidate", "child.Awake", "child.OnEnable", "child.OnDisable"}));
}

TEST_F(LifecycleTest, DestroyedObjectIsAbsentAtOnceButStaysReadable) {
    Engine::Ref<Probe> ref;
    LoadScene([&] {
        auto& parent = Engine::GameObject::Create("parent");
        auto& probe = parent.AddComponent<Probe>(journal);
        probe.value = 7;
        ref = probe;
        // Has no probe, so it adds nothing to the journal; its fate is checked by name further
        // down.
        Engine::GameObject::Create("child").transform().SetParent(&parent.transform());
    });
    journal.clear();
    ASSERT_TRUE(ref.IsPresent());
    Engine::Destroy(ref->gameObject());
    // Both hooks run inside Destroy, with OnDisable first, before any frame has passed.
    EXPECT_EQ(journal, (Journal{"parent.OnDisable", "parent.OnDestroy"}));
    EXPECT_TRUE(ref.IsAbsent());
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref->value, 7); // a destroyed observer's data can still be read
    EXPECT_EQ(Engine::GameObject::Find("parent"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("child"), nullptr); // children go with their parent
    Frames(3);
    EXPECT_EQ(journal.size(), 2u);      // no more hooks
    Engine::Destroy(ref->gameObject()); // twice is harmless
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
    LoadScene([&] {
        auto& object = Engine::GameObject::Create("o");
        object.AddComponent<Probe>(journal, "first");
        object.AddComponent<Probe>(journal, "second");
    });
    auto& object = *Engine::GameObject::Find("o");
    // GetComponent gives the first probe added. With that one destroyed, the lookups below must
    // pass over it at once, without waiting for a frame.
    Engine::Destroy(*object.GetComponent<Probe>());
    EXPECT_EQ(object.GetComponent<Probe>()->label, "second");
    EXPECT_EQ(object.GetComponents<Probe>().size(), 1u);
    Engine::Destroy(object.transform()); // refused with an error, not a crash
    EXPECT_TRUE(
        log.Contains(Engine::Log::Level::Error,
                     "A transform cannot be destroyed on its own; destroy its object instead"));
    EXPECT_TRUE(object.IsDestroyed() == false);
}

TEST_F(LifecycleTest, FindsSkipInactiveAndDestroyedObjects) {
    LoadScene([&] {
        for (const char* name : {"shown", "hidden", "gone"}) {
            auto& object = Engine::GameObject::Create(name);
            object.SetTag("Cop");
            object.AddComponent<Probe>(journal);
        }
        // Find skips inactive objects, so this lookup works only because the object is still
        // active at that moment.
        Engine::GameObject::Find("hidden")->SetActive(false);
    });
    Engine::Destroy(*Engine::GameObject::Find("gone"));
    EXPECT_EQ(Engine::GameObject::Find("hidden"), nullptr);
    // Three objects carry the tag; one is inactive and one destroyed, which leaves "shown".
    EXPECT_EQ(Engine::GameObject::FindGameObjectsWithTag("Cop").size(), 1u);
    EXPECT_EQ(Engine::GameObject::FindWithTag("Cop")->name(), "shown");
    EXPECT_EQ(Engine::FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(Engine::FindObjectOfType<Probe>()->name(), "shown");
    EXPECT_EQ(Engine::GameObject::FindWithTag("Player"), nullptr);
}

// Steps counted by a base class; the component added is a class below it.
class CountingSteps : public Engine::Behaviour {
public:
    void FixedUpdate() override { ++steps; }
    int steps = 0;
};
class CountedPart final : public Engine::Cloneable<CountedPart, CountingSteps> {};
class QuietPart final : public Engine::Cloneable<QuietPart, Engine::Behaviour> {};
// Its override is private, and the check below must find it all the same.
class PrivatePart final : public Engine::Behaviour {
    void Update() override {}
};

TEST_F(LifecycleTest, HooksDeclaredByABaseClassRunForTheComponentAndItsClones) {
    static_assert(Engine::DeclaresFrameHooks<CountedPart>());
    // QuietPart inherits the virtual hooks of Behaviour but overrides none, so merely having such
    // a member must not count as declaring it.
    static_assert(!Engine::DeclaresFrameHooks<QuietPart>());
    static_assert(Engine::DeclaresFrameHooks<PrivatePart>());
    CountedPart* part = nullptr;
    LoadScene([&] {
        auto& object = Engine::GameObject::Create("counted");
        object.AddComponent<QuietPart>();
        part = &object.AddComponent<CountedPart>();
    });
    // Two frames bring two physics steps, so the part stands at 2 when it is cloned and at 5 after
    // three more.
    Frames(2);
    auto* clone = Engine::Instantiate(part->gameObject()).GetComponent<CountedPart>();
    Frames(3);
    EXPECT_EQ(part->steps, 5);
    EXPECT_EQ(clone->steps, 2 + 3); // copied at 2, then three steps of its own
}

TEST_F(LifecycleTest, TemplatesAndClonesGetTheirHooksOnceBuilt) {
    LoadScene([] {});
    // The builder captures the fixture's journal by reference, so it must not stay registered
    // beyond this test; the Clear at the end sees to that.
    Engine::Resources::Register("PopUps/Test", [&](Engine::GameObject& root) {
        root.AddComponent<Probe>(journal, "popup").value = 5;
        auto& child = Engine::GameObject::Create("button");
        child.transform().SetParent(&root.transform());
        child.AddComponent<Probe>(journal, "button");
    });
    const Engine::Template* popup = Engine::Resources::Load("PopUps/Test");
    ASSERT_NE(popup, nullptr);
    auto& made = Engine::Instantiate(*popup, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    // Nothing was cleared since Register, so this also shows that loading the template woke no
    // object. Both OnValidate calls come before the first Awake, as in a scene build.
    EXPECT_EQ(journal, (Journal{"popup.OnValidate", "button.OnValidate", "popup.Awake",
                                "popup.OnEnable", "button.Awake", "button.OnEnable"}));
    // Named after the last part of the resource path, "PopUps/Test", with a suffix.
    EXPECT_EQ(made.name(), "Test(Clone)");
    EXPECT_EQ(made.transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(Engine::Resources::LoadAll("PopUps").size(), 1u);
    EXPECT_EQ(Engine::Resources::Load("PopUps/Missing"), nullptr);

    journal.clear();
    // Copies a live object instead of a template: the value 5 and the child come along, and Awake
    // and OnEnable run again, but OnValidate does not.
    auto& clone = Engine::Instantiate(made);
    EXPECT_EQ(clone.GetComponent<Probe>()->value, 5);
    EXPECT_EQ(clone.transform().childCount(), 1);
    EXPECT_EQ(journal,
              (Journal{"popup.Awake", "popup.OnEnable", "button.Awake", "button.OnEnable"}));
    Engine::Resources::Clear();
}

} // namespace
