#pragma once
// A splash-like scene holding an APIManager, with web requests polled once per frame as the app
// does, and a way to run frames until something arrives from the network.

#include "ads/api_manager.h"
#include "fixture/engine_fixture.h"
#include "platform/run/run_systems.h"

#include <chrono>
#include <functional>
#include <thread>

namespace Testing {

class ApiManagerTest : public EngineTest {
protected:
    // Loads a scene with one APIManager and runs its first frame.
    APIManager& LoadSplash() {
        LoadScene([] { Engine::GameObject::Create("APIManager").AddComponent<APIManager>(); },
                  "Splash");
        Frames(1);
        EXPECT_TRUE(APIManager::Instance.IsPresent());
        return *APIManager::Instance;
    }

    // Frames of 0.02 s of game time with a millisecond of real time between them, until `done`.
    bool RunUntil(const std::function<bool()>& done, double maxWallSeconds = 10.0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool LoggedError(const std::string& part) const {
        for (const Engine::Log::Entry& entry : log.Entries()) {
            if (entry.level == Engine::Log::Level::Error &&
                entry.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kHttp}};
};

} // namespace Testing
