/*
 * Checks how a component type keeps one shared instance: GetInstance creates a holder if none is
 * registered, and otherwise returns the first one that was enabled. Destroying an instance, even
 * an extra one, ends creation on request, and from then on an empty place is filled only when
 * another instance enables. That state belongs to the type and not to a scene, so the fixture
 * resets it before each test.
 */
#include "engine_extensions/classic_behaviour_singletone.h"
#include "fixture/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::EngineExtensions::ClassicBehaviourSingletone;

// Passes itself as the template argument, so the registration under test is this type's own. The
// id tells instances apart.
class Lonely : public ClassicBehaviourSingletone<Lonely> {
public:
    int id = 0;
};

class SingletoneTest : public Testing::EngineTest {
protected:
    // Without this reset, a destruction in one test would keep the next from creating its holder.
    SingletoneTest() { Lonely::ResetForNewProcess(); }
};

TEST_F(SingletoneTest, FirstCallCreatesTheHolderAndLaterCallsReturnTheSameInstance) {
    LoadScene([] {});
    const Engine::Ref<Lonely> first = Lonely::GetInstance();
    ASSERT_TRUE(first.IsPresent());
    EXPECT_EQ(first->gameObject().name(), "SingletoneInstance");
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(first->transform().parent(), nullptr);
    EXPECT_EQ(Lonely::GetInstance(), first);
    EXPECT_EQ(Engine::FindObjectsOfType<Lonely>().size(), 1u);
    EXPECT_EQ(&first->gameObject().scene(), &runtime.activeScene()); // not kept across loads
}

TEST_F(SingletoneTest, FirstEnabledOfTwoWinsAndTheOtherStaysActive) {
    LoadScene([] {
        Engine::GameObject::Create("one").AddComponent<Lonely>().id = 1;
        Engine::GameObject::Create("two").AddComponent<Lonely>().id = 2;
    });
    EXPECT_EQ(Lonely::GetInstance()->id, 1);
    EXPECT_EQ(Engine::FindObjectsOfType<Lonely>().size(), 2u);
}

TEST_F(SingletoneTest, DisablingKeepsTheRegistration) {
    LoadScene([] { Engine::GameObject::Create("one").AddComponent<Lonely>().id = 1; });
    Engine::Ref<Lonely> registered = Lonely::GetInstance();
    auto& late = Engine::GameObject::Create("two").AddComponent<Lonely>();
    late.id = 2;
    // The enabled "two" could now take over, but a disabled instance keeps its place, and enabling
    // it again changes nothing.
    registered->SetEnabled(false);
    EXPECT_EQ(Lonely::GetInstance(), registered);
    registered->SetEnabled(true);
    EXPECT_EQ(Lonely::GetInstance(), registered);
}

TEST_F(SingletoneTest, AfterAnyDestructionNothingIsCreatedUntilAnotherEnables) {
    LoadScene([] {});
    Engine::Ref<Lonely> first = Lonely::GetInstance();
    Engine::Destroy(*first);
    const Engine::Ref<Lonely> none = Lonely::GetInstance();
    EXPECT_TRUE(none.IsAbsent());
    EXPECT_EQ(Engine::FindObjectsOfType<Lonely>().size(), 0u); // nothing was created

    // The next one enabled (say, in a newly loaded scene) takes the destroyed one's place.
    auto& next = Engine::GameObject::Create("next").AddComponent<Lonely>();
    // Adding the component was enough to register it; no request came in between.
    EXPECT_EQ(Lonely::GetInstance().Raw(), &next);
}

TEST_F(SingletoneTest, DestroyingAnExtraInstanceAlsoEndsCreation) {
    LoadScene([] {
        Engine::GameObject::Create("one").AddComponent<Lonely>();
        Engine::GameObject::Create("two").AddComponent<Lonely>();
    });
    Engine::Ref<Lonely> registered = Lonely::GetInstance();
    Engine::Destroy(*Engine::GameObject::Find("two"));
    // Losing the extra leaves the registered one in place. Once that goes too, the request comes
    // back empty instead of creating a holder.
    EXPECT_EQ(Lonely::GetInstance(), registered);
    Engine::Destroy(registered->gameObject());
    EXPECT_TRUE(Lonely::GetInstance().IsAbsent());
}

} // namespace
