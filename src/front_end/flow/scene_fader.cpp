/*
 * Covers a change of scene with a dark overlay, run by a routine on an object made for that one
 * transition. PlayTransition creates the object, Awake makes the canvas and stores it in the
 * static canvasObject, and the routine builds the overlay, asks for the load between its two fades
 * and destroys the canvas. Overlay and fader both hang under that canvas, so destroying it removes
 * them too. All faders share canvasObject, which is tested before it is used.
 */
#include "front_end/flow/scene_fader.h"

#include "ads/ad_manager.h"
#include "ads/available_on_store_pop_up.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/run_statics.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tween.h"

#include <utility>

namespace {
// The overlay stays fully dark this long after the load is asked for, so a quick load swaps
// the scenes out of sight.
constexpr float kDarkHoldSeconds = 0.25f;
} // namespace

void SceneFader::Awake() {
    Engine::GameObject& canvas = Engine::GameObject::Create(kCanvasObjectName);
    canvasObject = Engine::Ref<Engine::GameObject>(canvas);
    auto& component = canvas.AddComponent<Engine::Canvas>();
    // No camera is assigned, so it draws over the whole screen like an overlay canvas.
    component.SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
    component.SetSortingOrder(kSortingOrder);
    canvas.AddComponent<Engine::GraphicRaycaster>();
    if (AdManager::Instance) {
        AdManager::Instance->HideBanner();
    } else {
        Engine::Log::Error("SceneFader: no AdManager to hide the banner");
    }
    // The canvas has to outlive the old scene, since the fade-out runs after the load was asked
    // for.
    Engine::DontDestroyOnLoad(canvas);
}

void SceneFader::PlayTransition(float duration, std::optional<std::string> sceneName,
                                int sceneIndex) {
    Engine::GameObject& object = Engine::GameObject::Create(kFaderObjectName);
    // Awake must have set canvasObject by the time this returns: the routine's first step, run
    // inside StartFading, already puts the overlay on it.
    auto& fader = object.AddComponent<SceneFader>();
    fader.StartFading(duration, Engine::Color{0.0f, 0.0f, 0.0f, 1.0f}, std::move(sceneName),
                      sceneIndex);
    if (canvasObject) {
        // Under the kept canvas the fader survives the scene change with it; left in the old
        // scene, it would be destroyed with that scene and its routine would stop before the
        // fade-out.
        object.transform().SetParent(&canvasObject->transform(), false);
        object.transform().SetAsLastSibling();
    }
}

void SceneFader::StartFading(float duration, Engine::Color fadeColor,
                             std::optional<std::string> sceneName, int sceneIndex) {
    StartRoutine(IEStartFading(duration, fadeColor, std::move(sceneName), sceneIndex));
}

// The name is taken by value because a coroutine keeps its parameters across waits; a reference
// could dangle once PlayTransition has returned.
Engine::Routine SceneFader::IEStartFading(float duration, Engine::Color fadeColor,
                                          std::optional<std::string> sceneName, int sceneIndex) {
    // Half the duration goes to each fade and the dark hold comes on top: a duration of 2 gives 1
    // + 0.25 + 1 = 2.25 seconds.
    const float time = duration * 0.5f;

    Engine::GameObject& overlayObject = Engine::GameObject::Create(kOverlayObjectName);
    overlay = Engine::Ref<Engine::GameObject>(overlayObject);
    auto& image = overlayObject.AddComponent<Engine::Image>();
    auto& rect = overlayObject.AddComponent<Engine::RectTransform>();
    rect.SetLocalScale({1.0f, 1.0f, 1.0f});
    if (canvasObject) {
        if (auto* canvas = canvasObject->GetComponent<Engine::Canvas>()) {
            rect.SetSizeDelta(canvas->size());
        }
        overlayObject.transform().SetParent(&canvasObject->transform(), false);
        overlayObject.transform().SetAsFirstSibling();
    }
    Engine::Ref<Engine::Image> shade(image);
    // Starts as fully transparent black, so the fade to 1 changes the opacity alone.
    image.SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    Engine::Tween::Fade(image, 1.0f, time);
    co_await Engine::WaitForSeconds(time);

    // Asked for only after the fade-in wait, when the old scene is covered. A name takes
    // precedence; the index passed beside it is then ignored.
    if (sceneName) {
        Engine::SceneManager::LoadSceneAsync(*sceneName);
    } else {
        Engine::SceneManager::LoadSceneAsync(sceneIndex);
    }
    // The overlay may have been destroyed during a wait, so the reference is tested again after
    // each one. Setting the opaque fade colour makes the hold fully dark even if the tween stopped
    // just short of 1.
    if (shade) {
        shade->SetColor(fadeColor);
    }
    co_await Engine::WaitForSeconds(kDarkHoldSeconds);

    if (shade) {
        Engine::Tween::Fade(*shade, 0.0f, time);
    }
    co_await Engine::WaitForSeconds(time);

    // The routine ends with its object, which sits under this canvas.
    if (canvasObject) {
        Engine::Destroy(*canvasObject);
    }
}

void SceneFader::LoadNextScene(const std::string& sceneName) {
    Engine::SceneManager::LoadSceneAsync(sceneName);
}

void SceneFader::LoadPreviousScene() {
    Engine::SceneManager::LoadSceneAsync(Engine::SceneManager::GetActiveScene().buildIndex() - 1);
}

void SceneFader::ConnectStoreNotice() {
    // The lambda captures nothing, so the hook works with no fader alive; each call makes its own.
    AvailableOnStorePopUp::PlayTransition = [](float duration, std::optional<std::string> sceneName,
                                               int sceneIndex) {
        PlayTransition(duration, std::move(sceneName), sceneIndex);
    };
}

namespace {
// A new runtime starts without the last run's fade canvas (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun =
    Engine::RunStatics::Register([] { SceneFader::canvasObject.Reset(); });
} // namespace
