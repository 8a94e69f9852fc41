#pragma once
// The first scene's behaviour: fetches the remote advert configuration and, once it has been
// applied, moves on with a faded transition (or opens the store-move notice when the game is no
// longer in the store). A failed fetch moves on after 4 seconds without a fade.

#include "platform/core/behaviour.h"

#include <string>

class SplashScreenScript : public Engine::Behaviour {
public:
    static constexpr float kFallbackSeconds = 4.0f; // after a failed fetch

    SplashScreenScript();

    // The scene that follows the splash; the splash scene's builder sets it.
    std::string sceneToLoad = "Input Scene name";

    // Subscribes to the configuration's arrival and starts the fetch.
    void Start() override;
    void OnDestroy() override;

private:
    void OnAdDataSet();
    void OnFailed(const std::string& str);
    // Run as the delayed call "LoadNextScene".
    void LoadNextScene();

    bool m_applied = false; // a document was applied since the fetch's answer came
};
