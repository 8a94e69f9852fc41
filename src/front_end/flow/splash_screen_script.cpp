#include "front_end/flow/splash_screen_script.h"

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "front_end/flow/scene_fader.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"

#include <optional>

namespace {
constexpr float kTransitionSeconds = 1.0f;
} // namespace

SplashScreenScript::SplashScreenScript() {
    RegisterMethod("LoadNextScene", &SplashScreenScript::LoadNextScene);
}

void SplashScreenScript::Start() {
    APIManager* api = APIManager::Instance.Get();
    if (api == nullptr) {
        Engine::Log::Error("SplashScreenScript: no APIManager to fetch the configuration");
        OnFailed("no APIManager");
        return;
    }
    api->OnAdDataSet.Add(this, &SplashScreenScript::OnAdDataSet);

    // The fetcher's own SetAdData applies the answer. A body it refuses (not a JSON object or
    // array) raises no arrival, and would hold the game on the splash for good: that counts as
    // a failed fetch.
    Engine::Ref<SplashScreenScript> self(this);
    Engine::Ref<APIManager> fetcher(api);
    api->FetchAdData(
        [self, fetcher](const std::string& body) {
            if (self) {
                self->m_applied = false;
            }
            if (fetcher) {
                fetcher->SetAdData(body);
            }
            if (self && !self->m_applied) {
                self->OnFailed("configuration not applied");
            }
        },
        [self](const std::string& error) {
            if (self) {
                self->OnFailed(error);
            }
        });
}

void SplashScreenScript::OnDestroy() {
    if (APIManager::Instance) {
        APIManager::Instance->OnAdDataSet.Remove(this, &SplashScreenScript::OnAdDataSet);
    }
}

void SplashScreenScript::OnAdDataSet() {
    m_applied = true;
    if (APIManager::Instance && APIManager::Instance->is_available_on_store) {
        SceneFader::PlayTransition(kTransitionSeconds, sceneToLoad, 0);
        return;
    }
    if (AdManager::Instance) {
        AdManager::Instance->OpenPopUp(
            AdManager::NameOf(AdManager::PopUpType::AvailableOnStorePopUp));
    } else {
        // Without the notice the player could never leave the splash: go on as its cancel does.
        Engine::Log::Error("SplashScreenScript: no AdManager to open the store notice");
        SceneFader::PlayTransition(kTransitionSeconds, std::nullopt,
                                   Engine::SceneManager::GetActiveScene().buildIndex() + 1);
    }
}

void SplashScreenScript::OnFailed(const std::string& /*str*/) {
    Engine::Log::Info("OnFailded");
    Invoke("LoadNextScene", kFallbackSeconds);
}

void SplashScreenScript::LoadNextScene() {
    Engine::SceneManager::LoadSceneAsync(sceneToLoad);
}
