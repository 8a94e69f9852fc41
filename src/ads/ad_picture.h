#pragma once
// The in-house advert pictures as the UI shows them.

#include "ads/api_manager.h"
#include "platform/ui/sprite.h"

// The downloaded picture as a UI sprite covering all of it; an empty sprite while none has
// arrived. The same picture gives the same texture as long as something still shows it, so
// opening a pop-up again copies no pixels.
Engine::Sprite ToUiSprite(const AdSprite& sprite, const std::string& name);

// Opens an in-house advert's address, read at the tap. An absent address opens nothing and
// says nothing; one that the system refuses is logged by it.
void OpenAdAddress(const APIManager::Text& address);
