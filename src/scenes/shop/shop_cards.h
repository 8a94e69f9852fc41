#pragma once
// The shop's two pictures of each car: a rounded card with the car's picture and a strip at its
// foot. Not picked: a white card with an orange "WATCH AD" strip (a tap costs a video). Picked:
// the card framed in green with a green "IN USE" strip and a check mark.

#include "platform/render/scene/texture.h"

#include <string>

namespace Scenes {

struct ShopCardValues {
    int width = 460; // pixels: one canvas unit each on the 1080-wide reference
    int height = 400;
    float radius = 40.0f;
    float shadow = 10.0f; // pixels of soft shadow under the card
    float frame = 12.0f;  // the picked card's green frame
    int stripHeight = 92;
    int stripFont = 42;
    float carTop = 24.0f; // the car picture's top edge below the card's
    float carWidth = 420.0f;
};

// `car` may be null (a missing picture): the card is drawn without it.
Engine::TexturePtr MakeShopCard(const Engine::TexturePtr& car, bool picked, const std::string& name,
                                const ShopCardValues& values = {});

} // namespace Scenes
