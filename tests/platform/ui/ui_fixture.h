#pragma once
// A windowless game with the UI and tween systems running on a 540x960 portrait screen, and
// helpers that build canvases and rect transforms and tap the screen.

#include "fixture/engine_fixture.h"
#include "platform/input/input.h"
#include "platform/run/run_systems.h"
#include "platform/ui/ui.h"

#include <string>

namespace Testing {

// Error lines that contain `part` (the log's own counts match whole lines).
inline int ErrorsContaining(const Engine::Log::Capture& log, const std::string& part) {
    int count = 0;
    for (const auto& entry : log.Entries()) {
        count +=
            entry.level == Engine::Log::Level::Error && entry.text.find(part) != std::string::npos
                ? 1
                : 0;
    }
    return count;
}

class UiTest : public EngineTest {
protected:
    UiTest() {
        Engine::Screen::SetSize(540, 960);
        Engine::Input::SetFrame({});
    }
    ~UiTest() override {
        Engine::Input::SetFrame({});
        Engine::Screen::SetSize(540, 960);
    }

    static Engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0,
                                          bool raycaster = true) {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        object.AddComponent<Engine::Canvas>().SetSortingOrder(sortingOrder);
        if (raycaster) {
            object.AddComponent<Engine::GraphicRaycaster>();
        }
        return object;
    }

    // A child with a rect transform: `size` units centred at `position` from the parent's centre.
    static Engine::GameObject& MakeRect(Engine::GameObject& parent, const std::string& name,
                                        glm::vec2 size = {100, 100}, glm::vec2 position = {0, 0}) {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        object.transform().SetParent(&parent.transform(), false);
        auto& rect = object.AddComponent<Engine::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return object;
    }

    static Engine::Button& MakeButton(Engine::GameObject& parent, const std::string& name,
                                      glm::vec2 size = {200, 120}, glm::vec2 position = {0, 0}) {
        Engine::GameObject& object = MakeRect(parent, name, size, position);
        object.AddComponent<Engine::Image>();
        return object.AddComponent<Engine::Button>();
    }

    // One frame with the finger down at `from`, one with it up at `to` (screen pixels).
    void Tap(glm::vec2 from, glm::vec2 to, int finger = 0) {
        Engine::Input::SetFrame({{finger, from, Engine::TouchPhase::Began}});
        runtime.Frame(0.02);
        Engine::Input::SetFrame({{finger, to, Engine::TouchPhase::Ended}});
        runtime.Frame(0.02);
        Engine::Input::SetFrame({});
    }
    void Tap(glm::vec2 at, int finger = 0) { Tap(at, at, finger); }

    Engine::RunSystems systems{runtime,
                               {.parts = Engine::RunSystems::kUi | Engine::RunSystems::kTweens}};
    Engine::UiSystem& ui = systems.ui();
    Engine::TweenSystem& tweens = systems.tweens();
};

} // namespace Testing
