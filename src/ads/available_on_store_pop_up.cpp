/*
 * Fills the notice with the configured texts once, at its start, and wires its two buttons. The
 * link is read from the manager at each tap, so it follows a later configuration while the texts
 * do not.
 */
#include "ads/available_on_store_pop_up.h"

#include "ads/ad_picture.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace {
constexpr float kTransitionSeconds = 1.0f;
} // namespace

void AvailableOnStorePopUp::Start() {
    apiManager = APIManager::Instance;
    const APIManager* api = apiManager.Get();
    // Taking a pointer to the field lets one lambda serve all three texts; a missing manager or an
    // absent text gives an empty string.
    auto textOf = [api](APIManager::Text APIManager::*field) {
        return api != nullptr ? (api->*field).value_or("") : std::string();
    };
    if (titleText) {
        titleText->SetText(textOf(&APIManager::title));
    }
    if (messageText) {
        messageText->SetText(textOf(&APIManager::body_text));
    }
    if (openButton) {
        if (auto* label = openButton->gameObject().GetComponentInChildren<Engine::Text>()) {
            label->SetText(textOf(&APIManager::button_text));
        }
        Engine::Ref<AvailableOnStorePopUp> self(this);
        openButton->onClick.AddListener([self] {
            if (self && self->apiManager) {
                OpenAdAddress(self->apiManager->other_app_url);
            }
        });
    }
    if (cancelButton) {
        Engine::Ref<AvailableOnStorePopUp> self(this);
        cancelButton->onClick.AddListener([self] {
            if (!self) {
                return;
            }
            // The steps after this use no instance member, so they work even if closing destroys
            // the pop-up.
            self->OnCloseButtonClicked();
            // Build order picks the destination: from scene 0 this gives 1.
            const int next = Engine::SceneManager::GetActiveScene().buildIndex() + 1;
            if (PlayTransition) {
                PlayTransition(kTransitionSeconds, std::nullopt, next);
            } else {
                Engine::SceneManager::LoadScene(next);
            }
        });
    }
}
