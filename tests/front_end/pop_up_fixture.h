#pragma once
// A front-end scene as the game has it: a canvas and a sound manager with its real clips on the
// silent audio output, the tween system running, an in-memory settings store. Pop-ups open from
// templates under the canvas, each with its backdrop shown and its panel at full size.

#include "fixture/engine_fixture.h"
#include "front_end/sound_manager.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_device.h"
#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/run/run_systems.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/ui.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace Testing {

// Counts the destruction of the object it sits on.
class DestroyProbe : public Engine::Behaviour {
public:
    void OnDestroy() override { ++destroyed; }
    int destroyed = 0;
};

class FrontEndPopUpTest : public EngineTest {
protected:
    void SetUp() override {
        Engine::Application::ClearQuitRequest();
        ASSERT_TRUE(Engine::AudioDevice::Open(Engine::AudioDevice::Mode::Silent));
        Engine::SetSettingsStore(Engine::SettingsStore::OpenInMemory());
        music = Engine::AudioClip::Load(Engine::Assets::Path("music/menu_music.ogg"));
        click = Engine::AudioClip::Load(Engine::Assets::Path("sounds/button_click.ogg"));
    }
    void TearDown() override {
        EngineTest::TearDown();
        Engine::AudioDevice::Close();
        Engine::Application::ClearQuitRequest();
    }

    // The canvas and the sound manager, as every front-end scene holds them.
    void BuildScene() {
        Engine::GameObject& canvas = Engine::GameObject::Create("Canvas");
        canvas.AddComponent<Engine::RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        auto& object = Engine::GameObject::Create("SoundManager");
        auto& musicSource = object.AddComponent<Engine::AudioSource>();
        musicSource.clip = music;
        musicSource.loop = true;
        auto& manager = object.AddComponent<SoundManager>();
        manager.audioForMusic = musicSource;
        manager.audioForSound = object.AddComponent<Engine::AudioSource>();
        manager.buttonClick = click;
    }
    // Registers the front-end scene under the next build index and returns it.
    int AddFrontEndScene(const std::string& name) {
        return AddScene(name, [this] { BuildScene(); });
    }
    // Loads the scene and lets the sound manager take its first frame.
    void Enter(int buildIndex) {
        runtime.LoadSceneNow(buildIndex);
        Frames(1);
    }

    // Instantiates a pop-up under the canvas: the root with its rect transform, backdrop and a
    // destroy probe, its panel as first child; `content` adds the behaviour and its buttons. The
    // pop-up's start hook has run when this returns.
    Engine::GameObject&
    Open(std::function<void(Engine::GameObject& root, Engine::GameObject& panel)> content) {
        const Engine::Template popUp{"PopUps/Test", [content](Engine::GameObject& root) {
                                         root.AddComponent<Engine::RectTransform>().Stretch();
                                         root.AddComponent<Engine::Image>().SetAlpha(0.75f);
                                         root.AddComponent<DestroyProbe>();
                                         Engine::GameObject& panel =
                                             Engine::GameObject::Create("Panel");
                                         panel.transform().SetParent(&root.transform(), false);
                                         panel.AddComponent<Engine::RectTransform>();
                                         content(root, panel);
                                     }};
        Engine::GameObject& root =
            Engine::Instantiate(popUp, &Engine::GameObject::Find("Canvas")->transform());
        Frames(1);
        return root;
    }

    static Engine::Button& AddButton(Engine::GameObject& panel, const std::string& name,
                                     const Engine::Sprite& picture = {}) {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        object.transform().SetParent(&panel.transform(), false);
        object.AddComponent<Engine::RectTransform>();
        object.AddComponent<Engine::Image>().SetSprite(picture);
        return object.AddComponent<Engine::Button>();
    }

    SoundManager& Manager() { return *SoundManager::Instance; }
    // Effects in flight on the sound manager's effects source.
    int EffectsPlaying() { return Manager().audioForSound->playCount(); }

    Engine::RunSystems systems{
        runtime, {.parts = Engine::RunSystems::kAudioClock | Engine::RunSystems::kTweens}};
    std::shared_ptr<Engine::AudioClip> music, click;
};

} // namespace Testing
