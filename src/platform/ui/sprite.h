#pragma once
// A picture for images: a texture and the part of it to show, with an optional nine-slice border
// that keeps corners unstretched. Two sprites are the same picture when they show the same part
// of the same texture.

#include "platform/render/scene/texture.h"
#include "platform/ui/rect.h"

#include <glm/vec4.hpp>
#include <string>

namespace Engine {

struct Sprite {
    TexturePtr texture;
    // Pixels of the texture, origin at its top-left corner, y down (as the rows are stored).
    Rect rect;
    // Nine-slice border in texture pixels: left, bottom, right, top. Drawn one canvas unit per
    // texture pixel when the image is sliced.
    glm::vec4 border{0.0f};
    std::string name;

    // The whole texture.
    static Sprite Create(TexturePtr texture, std::string name = "",
                         glm::vec4 border = glm::vec4(0));

    bool IsSet() const { return texture != nullptr; }
    explicit operator bool() const { return IsSet(); }
    bool operator==(const Sprite& other) const {
        return texture == other.texture && rect == other.rect && border == other.border;
    }
};

} // namespace Engine
