#pragma once
// Scenes of the front-end flow: the advert managers in the first scene (kept across loads, as
// after the splash), a "Canvas" in every scene, a sound manager whose clicks can be counted on
// the silent audio output, and the share sheet and browser replaced by recorders.

#include "ads/ad_fixture.h"
#include "front_end/flow/scene_fader.h"
#include "front_end/sound_manager.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_device.h"
#include "platform/storage/settings_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

// Counts the clicks of the button it sits beside.
class ClickCounter : public Engine::Behaviour {
public:
    void OnClick() { ++clicks; }
    int clicks = 0;
};

class FlowTest : public AdManagerTest {
protected:
    FlowTest() {
        Engine::Application::ClearQuitRequest();
        Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent);
        systems.Add({.parts = Engine::RunSystems::kAudioClock});
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        click = Engine::AudioClip::Load(Engine::Assets::Path("sounds/button_click.ogg"));
        previousShare = Engine::Os::SetShareHandler([this](const std::string& text) {
            shared.push_back(text);
            return true;
        });
    }
    void TearDown() override {
        AdManagerTest::TearDown();
        Engine::Os::SetShareHandler(previousShare);
        Engine::AudioDevice::Close();
        Engine::Application::ClearQuitRequest();
    }

    // A scene with a "Canvas" holding a button "Button" of 400x300 units in the middle, whose
    // clicks the scene's ClickCounter counts. The first scene registered also holds the advert
    // managers and the sound manager. `extra` adds objects.
    int AddFlowScene(const std::string& name, std::function<void()> extra = {}) {
        const bool first = runtime.scenes().empty();
        return AddScene(name, [this, first, extra] {
            Engine::GameObject& canvas = MakeCanvas("Canvas");
            canvas.AddComponent<Engine::RectTransform>();
            canvas.AddComponent<Engine::CanvasScaler>();
            Engine::Button& button = MakeButton(canvas, "Button", {400, 300});
            auto& counter = canvas.AddComponent<ClickCounter>();
            button.onClick.AddListener(&counter, &ClickCounter::OnClick);
            if (first) {
                Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
                Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
                AddSoundManager();
            }
            if (extra) {
                extra();
            }
        });
    }
    void AddSoundManager() {
        auto& object = Engine::GameObject::Create("SoundManager");
        auto& manager = object.AddComponent<SoundManager>();
        manager.audioForMusic = object.AddComponent<Engine::AudioSource>();
        manager.audioForSound = object.AddComponent<Engine::AudioSource>();
        manager.buttonClick = click;
    }
    void Enter(int buildIndex) {
        runtime.LoadSceneNow(buildIndex);
        Frames(1);
    }

    static std::string ActiveScene() { return Engine::SceneManager::GetActiveScene().name(); }
    static int Clicks() {
        auto* counter = Engine::FindObjectOfType<ClickCounter>();
        return counter != nullptr ? counter->clicks : -1;
    }
    static Engine::Image* Overlay() {
        if (!SceneFader::canvasObject) {
            return nullptr;
        }
        Engine::Transform* overlay =
            SceneFader::canvasObject->transform().Find(SceneFader::kOverlayObjectName);
        return overlay != nullptr ? overlay->gameObject().GetComponent<Engine::Image>() : nullptr;
    }
    // Clicks played on the sound manager's effects source so far.
    static int EffectsPlayed() {
        return SoundManager::Instance ? SoundManager::Instance->audioForSound->playCount() : -1;
    }
    static glm::vec2 ScreenCentre() { return {270.0f, 480.0f}; }

    std::shared_ptr<Engine::AudioClip> click;
    Engine::Os::ShareHandler previousShare;
    std::vector<std::string> shared; // texts handed to the share sheet
};

} // namespace Testing
