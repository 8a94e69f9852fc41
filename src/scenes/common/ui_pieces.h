#pragma once
// The pieces the game's screens and pop-ups are laid out with, in canvas units: children placed
// by anchor and position, children stretched over their parent, bold centred labels.

#include "platform/core/color.h"

#include <glm/vec2.hpp>
#include <string>

namespace Engine {
class GameObject;
class Text;
} // namespace Engine

namespace Scenes::UiPieces {

// A child with a rect transform of `size` whose pivot sits at `position` from the point
// `anchor` of the parent (fractions, (0, 0) lower left).
Engine::GameObject& Child(Engine::GameObject& parent, const std::string& name, glm::vec2 size,
                          glm::vec2 position, glm::vec2 anchor = {0.5f, 0.5f});
// Stretched over its parent.
Engine::GameObject& Fill(Engine::GameObject& parent, const std::string& name);

// A bold, centred label on `object` that lets taps through; it wraps within its rect.
Engine::Text& Label(Engine::GameObject& object, const std::string& text, int fontSize,
                    const Engine::Color& color = Engine::Color::White());

} // namespace Scenes::UiPieces
