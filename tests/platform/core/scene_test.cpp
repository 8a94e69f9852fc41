#include "fixture/engine_fixture.h"
#include "platform/core/kept_per_run.h"
#include "platform/core/probe.h"
#include "platform/core/runtime.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Testing::Journal;
using Testing::Probe;

class SceneTest : public Testing::EngineTest {
protected:
    Journal journal;
};

TEST_F(SceneTest, LoadHappensAtTheSafePointAndResetsTheLevelClock) {
    AddScene("Menu", [&] { Engine::GameObject::Create("menu").AddComponent<Probe>(journal); });
    AddScene("1", [&] { Engine::GameObject::Create("level").AddComponent<Probe>(journal); });
    runtime.LoadSceneNow("Menu");
    Frames(10);
    EXPECT_NEAR(Engine::Time::timeSinceLevelLoad(), 0.2f, 1e-5f);
    journal.clear();
    Engine::SceneManager::LoadScene("1");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "Menu"); // not yet
    runtime.Frame(0.02);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "1");
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().buildIndex(), 1);
    EXPECT_EQ(Engine::Time::timeSinceLevelLoad(), 0.0f);
    EXPECT_EQ(journal,
              (Journal{"menu.FixedUpdate", "menu.Update", "menu.OnDisable", "menu.OnDestroy",
                       "level.OnValidate", "level.Awake", "level.OnEnable"}));
}

// The frame's last hook comes after a load at its safe point: the renderer waits there for the
// frame it handed to the rasteriser, which draws while the old scene goes and the new one is made.
TEST_F(SceneTest, TheFrameEndsAfterTheSceneLoadedAtItsSafePoint) {
    Testing::SystemProbe system(journal);
    runtime.AddSystem(system);
    AddScene("Menu", [&] { Engine::GameObject::Create("menu").AddComponent<Probe>(journal); });
    AddScene("1", [&] { Engine::GameObject::Create("level").AddComponent<Probe>(journal); });
    runtime.LoadSceneNow("Menu");
    runtime.Frame(0.005); // no physics step in either frame
    journal.clear();
    Engine::SceneManager::LoadScene("1");
    runtime.Frame(0.005); // no physics step in either frame
    EXPECT_EQ(journal, (Journal{"system.ReadInput", "menu.Update", "system.LateFrame",
                                "system.Render", "system.SafePoint", "menu.OnDisable",
                                "menu.OnDestroy", "system.SceneUnloaded", "level.OnValidate",
                                "level.Awake", "level.OnEnable", "system.EndFrame"}));
    runtime.RemoveSystem(system);
}

// Asks for a load from inside a frame, as game code does.
class Loader : public Engine::Behaviour {
public:
    void Update() override {
        if (!operation) {
            operation = Engine::SceneManager::LoadSceneAsync(1);
        }
    }
    std::shared_ptr<Engine::AsyncOperation> operation;
};

TEST_F(SceneTest, AsynchronousLoadCompletesAtALaterFrame) {
    Loader* loader = nullptr;
    AddScene("a", [&] { loader = &Engine::GameObject::Create("loader").AddComponent<Loader>(); });
    AddScene("b", [] {});
    runtime.LoadSceneNow(0);
    runtime.Frame(0.02);
    auto operation = loader->operation;
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "a");
    runtime.Frame(0.02);
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "b");
}

TEST_F(SceneTest, UnknownSceneIsAnErrorNotACrash) {
    AddScene("a", [] {});
    runtime.LoadSceneNow(0);
    Engine::SceneManager::LoadScene("nowhere");
    Engine::SceneManager::LoadScene(9);
    runtime.Frame(0.02);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "a");
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "Scene couldn't be loaded: no scene named nowhere"));
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "Scene couldn't be loaded: no scene with build index 9"));
}

TEST_F(SceneTest, PersistentObjectsSurviveLoadsAndOthersDie) {
    Engine::Ref<Probe> kept, dropped;
    int loads = 0;
    AddScene("a", [&] {
        if (loads++ == 0) {
            auto& keeper = Engine::GameObject::Create("keeper");
            kept = keeper.AddComponent<Probe>(journal);
            Engine::DontDestroyOnLoad(keeper);
        }
        dropped = Engine::GameObject::Create("dropped").AddComponent<Probe>(journal);
    });
    runtime.LoadSceneNow(0);
    Frames(1);
    const Engine::Ref<Probe> firstDropped = dropped;
    Engine::SceneManager::LoadScene(0);
    Frames(1);
    EXPECT_TRUE(kept.IsPresent());
    EXPECT_TRUE(firstDropped.IsAbsent());
    EXPECT_TRUE(dropped.IsPresent());
    EXPECT_EQ(Engine::FindObjectsOfType<Probe>().size(), 2u); // finds see persistent objects
    EXPECT_EQ(&kept->gameObject().scene(), &runtime.persistentScene());
}

// Subscriptions between objects of a reloaded scene must not pile up anywhere.
class Subscriber : public Engine::Behaviour {
public:
    void Start() override {
        auto* other = Engine::FindObjectOfType<Subscriber>();
        other->changed.Add(this, &Subscriber::Heard);
        StartRoutine(Tick());
        Invoke("Nothing", 100.0f);
    }
    Engine::Routine Tick() {
        for (;;) {
            co_await Engine::NextFrame();
        }
    }
    void Heard() {}
    Engine::Event<> changed;
};

TEST_F(SceneTest, MemoryStaysFlatOverManyReloads) {
    AddScene("level", [] {
        for (int i = 0; i < 50; ++i) {
            auto& object = Engine::GameObject::Create("car");
            object.AddComponent<Subscriber>();
            auto& wheel = Engine::GameObject::Create("wheel");
            wheel.transform().SetParent(&object.transform());
            if (i % 5 == 0) {
                Engine::Destroy(wheel);
            }
        }
    });
    runtime.LoadSceneNow(0);
    Frames(3);
    const auto baseline = Engine::Trackable::LiveCount();
    const long long firstLoad = Engine::SceneManager::GetActiveScene().loadNumber();
    for (int reload = 0; reload < 200; ++reload) {
        Engine::SceneManager::LoadScene(0);
        Frames(3);
    }
    EXPECT_EQ(Engine::Trackable::LiveCount(), baseline);
    // Each reload is told apart from the last, whatever addresses its objects got.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().loadNumber(), firstLoad + 200);
}

// A scene built again at each attempt takes back what it built for the same key; other settings
// and a new runtime (as a new process) build afresh.
TEST(KeptPerRunTest, KeepsForAnEqualKeyAndStartsEachRunWithout) {
    static Engine::KeptPerRun<std::string, int> kept;
    int builds = 0;
    auto build = [&] { return ++builds; };
    {
        Engine::Runtime first;
        EXPECT_EQ(kept.Get("plane", build), 1);
        EXPECT_EQ(kept.Get("plane", build), 1);
        EXPECT_EQ(kept.Get("wider plane", build), 2);
        EXPECT_EQ(kept.Get("plane", build), 3);
    }
    Engine::Runtime second;
    EXPECT_EQ(kept.Get("plane", build), 4);
}

} // namespace
