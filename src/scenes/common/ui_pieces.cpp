/*
 * Builds UI objects in code: Child and Fill make an object under a parent, and Label puts text on
 * an existing one.
 */
#include "scenes/common/ui_pieces.h"

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace Scenes::UiPieces {

Engine::GameObject& Child(Engine::GameObject& parent, const std::string& name, glm::vec2 size,
                          glm::vec2 position, glm::vec2 anchor) {
    Engine::GameObject& object = Engine::GameObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    auto& rect = object.AddComponent<Engine::RectTransform>();
    // Both anchors sit at the same point, so the size delta is the object's full size and the
    // position is its pivot's offset from that point.
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return object;
}

Engine::GameObject& Fill(Engine::GameObject& parent, const std::string& name) {
    Engine::GameObject& object = Engine::GameObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    object.AddComponent<Engine::RectTransform>().Stretch();
    return object;
}

Engine::Text& Label(Engine::GameObject& object, const std::string& text, int fontSize,
                    const Engine::Color& color) {
    auto& label = object.AddComponent<Engine::Text>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetFontStyle(Engine::FontStyle::Bold);
    label.SetAlignment(Engine::TextAnchor::MiddleCenter);
    label.SetColor(color);
    // Keeps the text out of hit testing, so a tap on the words reaches the graphic below them.
    label.SetRaycastTarget(false);
    return label;
}

} // namespace Scenes::UiPieces
