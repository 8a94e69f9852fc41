#pragma once
// The front end as the app runs it, without a window: the UI and tween systems on a 540x960
// screen, the audio clock on the silent output, an in-memory settings store, and no sound
// manager left over from another test.

#include "front_end/sound_manager.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_device.h"
#include "platform/core/application.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/ui_fixture.h"

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Testing {

class FrontEndSceneTest : public UiTest {
protected:
    void SetUp() override {
        Engine::Application::ClearQuitRequest();
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        systems.Add({.parts = Engine::RunSystems::kAudioClock});
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
    }
    void TearDown() override {
        UiTest::TearDown();
        Engine::AudioDevice::Close();
        Engine::Application::ClearQuitRequest();
    }

    // The centre of the active UI object at `path` in the UI dump, as a tool finds what to tap.
    static std::optional<glm::vec2> CentreOf(const std::string& path) {
        for (const auto& entry : nlohmann::json::parse(Engine::Ui::DumpJson())) {
            if (entry["path"] == path) {
                const auto& rect = entry["rect"];
                return glm::vec2(rect["x"].get<float>() + rect["width"].get<float>() * 0.5f,
                                 rect["y"].get<float>() + rect["height"].get<float>() * 0.5f);
            }
        }
        return std::nullopt;
    }
    // Taps the object at `path` and lets `seconds` pass; false when it is not on screen.
    bool TapObject(const std::string& path, double seconds = 0.6) {
        const std::optional<glm::vec2> at = CentreOf(path);
        if (!at) {
            return false;
        }
        Tap(*at);
        Seconds(seconds);
        return true;
    }
};

} // namespace Testing
