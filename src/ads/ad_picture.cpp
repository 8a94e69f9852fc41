/*
 * Turns a downloaded advert picture into a sprite through a small texture cache shared by all
 * callers, and hands advert links to the operating system.
 */
#include "ads/ad_picture.h"

#include "platform/os/os.h"

#include <vector>

Engine::Sprite ToUiSprite(const AdSprite& sprite, const std::string& name) {
    if (!sprite.IsSet() || sprite.picture->width <= 0 || sprite.picture->height <= 0) {
        return {};
    }
    struct Made {
        std::weak_ptr<const Engine::Picture> picture;
        std::weak_ptr<Engine::Texture> texture;
    };
    // Both pointers are weak, so the cache keeps no picture or texture alive. Dropping dead
    // entries before the search means that a match below still has its texture.
    static std::vector<Made> made;
    std::erase_if(
        made, [](const Made& entry) { return entry.picture.expired() || entry.texture.expired(); });
    for (const Made& entry : made) {
        if (entry.picture.lock() == sprite.picture) {
            return Engine::Sprite::Create(entry.texture.lock(), name);
        }
    }
    Engine::TexturePtr texture = Engine::Texture::Create(
        sprite.picture->width, sprite.picture->height, sprite.picture->rgba, name);
    if (!texture) {
        return {};
    }
    made.push_back({sprite.picture, texture});
    return Engine::Sprite::Create(std::move(texture), name);
}

void OpenAdAddress(const APIManager::Text& address) {
    if (address) {
        Engine::Os::OpenUrl(*address);
    }
}
