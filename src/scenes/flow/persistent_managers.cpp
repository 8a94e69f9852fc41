/*
 * Fills in for the splash when a scene starts on its own: it registers the templates, then creates
 * just those managers whose Instance is absent, so one that already lives is left alone.
 */
#include "scenes/flow/persistent_managers.h"

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "front_end/sound_manager.h"
#include "platform/core/game_object.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/templates/ads/ads_templates.h"
#include "scenes/templates/pop_up_templates.h"

namespace Scenes {

void RegisterAllPopUpTemplates() {
    RegisterPopUpTemplates();
    RegisterAdTemplates();
}

void CreateMissingPersistentManagers() {
    RegisterAllPopUpTemplates();
    if (APIManager::Instance.IsAbsent()) {
        Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
    }
    // Comes after the APIManager, whose configuration the adverts read.
    if (AdManager::Instance.IsAbsent()) {
        Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
    }
    if (SoundManager::Instance.IsAbsent()) {
        CreateSoundManager();
    }
}

} // namespace Scenes
