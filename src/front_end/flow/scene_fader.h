#pragma once
// Faded changes of scene. PlayTransition lays a black overlay on a canvas of its own above the
// whole game, fades it in, asks for the next scene (asynchronously), then fades it out over the
// new scene and removes the canvas. The canvas survives the change of scene, and while it is
// there its overlay takes every tap, so nothing beneath it can be pressed mid-transition.
//
// With a duration of 1 s: dark at 0.5 s, the load requested at 0.5 s, clearing from 0.75 s,
// gone at 1.25 s. The fade-out does not wait for the new scene: a slow load shows the old scene
// again until it is replaced.

#include "platform/core/behaviour.h"
#include "platform/core/color.h"
#include "platform/core/ref.h"

#include <optional>
#include <string>

namespace Engine {
class GameObject;
}

class SceneFader : public Engine::Behaviour {
public:
    static constexpr const char* kFaderObjectName = "SceneFader";
    static constexpr const char* kCanvasObjectName = "SceneFaderObject";
    static constexpr const char* kOverlayObjectName = "Overlay";
    // Above every canvas of the game's scenes and pop-ups (they keep order 0).
    static constexpr int kSortingOrder = 20;

    // The fade canvas made by the most recent fader. Each transition writes its own canvas here,
    // and its routine acts on whatever this holds when each step runs.
    static inline Engine::Ref<Engine::GameObject> canvasObject;

    // A full transition to the scene named `sceneName`, or to build index `sceneIndex` when no
    // name is given. The first fade step runs inside this call.
    static void PlayTransition(float duration, std::optional<std::string> sceneName,
                               int sceneIndex);

    // Plain asynchronous loads without a fade; nothing in the game calls them.
    void LoadNextScene(const std::string& sceneName);
    void LoadPreviousScene();

    // Makes the fade canvas: a screen-space canvas at sorting order 20 with a raycaster, kept
    // across scene loads; hides the banner advert, as every transition does.
    void Awake() override;

    // The store-move notice of the adverts lives below the fader, so it is handed the fader's
    // transition here (the scene list does it once per process).
    static void ConnectStoreNotice();

private:
    void StartFading(float duration, Engine::Color fadeColor, std::optional<std::string> sceneName,
                     int sceneIndex);
    Engine::Routine IEStartFading(float duration, Engine::Color fadeColor,
                                  std::optional<std::string> sceneName, int sceneIndex);

    Engine::Ref<Engine::GameObject> overlay;
};
