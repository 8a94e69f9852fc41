#pragma once
// The store-move notice, opened by the splash when the configuration says this game is no
// longer in the store: the configured title, message and button label; open shows the other
// app's page (the notice stays), cancel closes it and fades on into the game.

#include "ads/api_manager.h"
#include "front_end/pop_up.h"
#include "platform/core/ref.h"

#include <functional>
#include <optional>
#include <string>

namespace Engine {
class Button;
class Text;
} // namespace Engine

class AvailableOnStorePopUp : public PopUp {
public:
    Engine::Ref<Engine::Text> titleText;
    Engine::Ref<Engine::Text> messageText;
    Engine::Ref<Engine::Button> openButton; // its label is the first text on it or below it
    Engine::Ref<Engine::Button> cancelButton;
    Engine::Ref<APIManager> apiManager; // APIManager::Instance, taken before the first frame

    // The scene fader's faded change of scene (duration in seconds, a scene name or none, a
    // build index used when no name is given). The fader lives above the adverts, so it
    // installs itself here; until it does, the scene changes at once, without a fade.
    using Transition =
        std::function<void(float duration, std::optional<std::string> sceneName, int sceneIndex)>;
    static inline Transition PlayTransition;

    void Start() override;
};
