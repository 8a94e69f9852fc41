#pragma once
// Pieces the front-end screens (splash, main menu, loading, car shop) are laid out with, in
// canvas units of the 1080x1920 portrait reference: the scene's canvas, children placed by
// anchor and position, bold labels, titles with a drop shadow, picture buttons.

#include "platform/core/color.h"
#include "platform/ui/ui_art.h"
#include "scenes/common/ui_pieces.h"

#include <glm/vec2.hpp>
#include <string>

namespace Engine {
class Button;
class GameObject;
class Image;
class Text;
} // namespace Engine

namespace Scenes::FlowUi {

// The scene's "Canvas" (the name the pop-up presenter opens pop-ups on), scaled from the
// reference, with a raycaster, and a full-screen backdrop picture under everything.
Engine::GameObject& SceneCanvas(Engine::UiArt::Palette backdrop);

using UiPieces::Child;
using UiPieces::Fill;

// A bold, centred, single-line label that lets taps through.
Engine::Text& Label(Engine::GameObject& object, const std::string& text, int fontSize,
                    const Engine::Color& color = Engine::Color::White());

// A big title: the text over a soft dark copy of itself a little lower, so it stands off any
// backdrop. Returns the front text; its object is `name`.
Engine::Text& ShadowedTitle(Engine::GameObject& parent, const std::string& name,
                            const std::string& text, int fontSize, glm::vec2 size,
                            glm::vec2 position, glm::vec2 anchor = {0.5f, 0.5f});

struct ButtonLook {
    Engine::UiArt::Palette palette = Engine::UiArt::Palette::Green;
    std::string label; // empty: icon only
    int fontSize = 64;
    bool hasIcon = false;
    Engine::UiArt::Icon icon = Engine::UiArt::Icon::Play;
    float iconSize = 110.0f;
    // From the face's left edge to the icon's centre, when it has a label too; an icon alone
    // sits in the middle.
    float iconInset = 100.0f;
};

// A rounded face (sliced, so any size keeps round ends) with its icon and label.
Engine::Button& FaceButton(Engine::GameObject& parent, const std::string& name,
                           const ButtonLook& look, glm::vec2 size, glm::vec2 position,
                           glm::vec2 anchor = {0.5f, 0.5f});

// A picture that spins: the loading indicator.
Engine::GameObject& Spinner(Engine::GameObject& parent, const std::string& name, float size,
                            glm::vec2 position, glm::vec2 anchor = {0.5f, 0.5f});

} // namespace Scenes::FlowUi
