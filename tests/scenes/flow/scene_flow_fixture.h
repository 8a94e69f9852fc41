#pragma once
// The game's own scene list with every system a run has but the window: UI, tweens, the test
// ad network, web requests, silent audio, physics. Taps land on the real buttons, found by name.

#include "front_end/flow/flow_fixture.h"
#include "scenes/scene_list.h"

#include <string>

namespace Testing {

class SceneFlowTest : public FlowTest {
protected:
    SceneFlowTest() {
        systems.Add({.parts = Engine::RunSystems::kPhysics});
        Scenes::RegisterAll(runtime);
    }

    void Start(const std::string& scene) {
        ASSERT_TRUE(runtime.LoadSceneNow(scene));
        Frames(1);
    }
    // Taps the active object of that name; false when there is none.
    bool TapOn(const std::string& name) {
        Engine::GameObject* object = Engine::GameObject::Find(name);
        if (object == nullptr) {
            ADD_FAILURE() << "no " << name << " to tap";
            return false;
        }
        Tap(CentreOf(*object));
        return true;
    }
    bool WaitForScene(const std::string& name, double maxSeconds = 6.0) {
        const double until = Engine::Time::time() + maxSeconds;
        while (ActiveScene() != name && Engine::Time::time() < until) {
            Frames(1);
        }
        return ActiveScene() == name;
    }
};

} // namespace Testing
