/*
 * Builds the canvas, titles, picture buttons and spinner that the flow screens are made of. A
 * screen calls SceneCanvas first and hangs the rest on the object it returns. Each function
 * creates its objects at once, keeps no state and returns a reference, through which callers add
 * click listeners or change a label's defaults.
 */
#include "scenes/flow/flow_ui.h"

#include "front_end/flow/loader_script.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace Scenes::FlowUi {

namespace {
// The title's shadow: dark, half see-through, a few units down and right, like a printed drop.
constexpr Engine::Color kShadow{0.02f, 0.04f, 0.1f, 0.45f};
// The vertical part is negative because y grows upward in canvas units.
constexpr glm::vec2 kShadowOffset{6.0f, -9.0f};
} // namespace

Engine::GameObject& SceneCanvas(Engine::UiArt::Palette backdrop) {
    Engine::GameObject& canvas = Engine::GameObject::Create("Canvas");
    canvas.AddComponent<Engine::RectTransform>();
    canvas.AddComponent<Engine::Canvas>();
    canvas.AddComponent<Engine::CanvasScaler>();
    canvas.AddComponent<Engine::GraphicRaycaster>();
    // Made before a screen adds anything, so the backdrop stays under the later children.
    auto& picture = Fill(canvas, "Background").AddComponent<Engine::Image>();
    picture.SetSprite(Engine::UiArt::Backdrop(backdrop));
    picture.SetRaycastTarget(false);
    return canvas;
}

Engine::Text& Label(Engine::GameObject& object, const std::string& text, int fontSize,
                    const Engine::Color& color) {
    // The namespace must be spelled out: a plain Label here would call this function again without
    // end.
    Engine::Text& label = UiPieces::Label(object, text, fontSize, color);
    label.SetWrapping(false); // one line unless a caller asks for more
    return label;
}

Engine::Text& ShadowedTitle(Engine::GameObject& parent, const std::string& name,
                            const std::string& text, int fontSize, glm::vec2 size,
                            glm::vec2 position, glm::vec2 anchor) {
    // The holder alone takes the anchor and position; both texts sit relative to its middle, so
    // moving it moves them together. Changing the returned text later leaves the shadow with the
    // old words.
    Engine::GameObject& holder = Child(parent, name, size, position, anchor);
    Label(Child(holder, "Shadow", size, kShadowOffset), text, fontSize, kShadow);
    return Label(Child(holder, "Text", size, {0.0f, 0.0f}), text, fontSize);
}

Engine::Button& FaceButton(Engine::GameObject& parent, const std::string& name,
                           const ButtonLook& look, glm::vec2 size, glm::vec2 position,
                           glm::vec2 anchor) {
    Engine::GameObject& object = Child(parent, name, size, position, anchor);
    auto& face = object.AddComponent<Engine::Image>();
    face.SetSprite(Engine::UiArt::Button(look.palette));
    face.SetType(Engine::ImageType::Sliced);

    const bool labelled = !look.label.empty();
    if (look.hasIcon) {
        // Without a label the icon is centred and iconInset is ignored.
        const glm::vec2 iconAt = labelled ? glm::vec2(look.iconInset, 0.0f) : glm::vec2(0.0f);
        const glm::vec2 iconAnchor = labelled ? glm::vec2(0.0f, 0.5f) : glm::vec2(0.5f, 0.5f);
        auto& picture = Child(object, "Icon", glm::vec2(look.iconSize), iconAt, iconAnchor)
                            .AddComponent<Engine::Image>();
        picture.SetSprite(Engine::UiArt::IconSprite(look.icon));
        // Taps on the icon go to the face behind it.
        picture.SetRaycastTarget(false);
    }
    if (labelled) {
        Engine::GameObject& label = Fill(object, "Label");
        if (look.hasIcon) {
            // The label fills the face right of the icon.
            label.GetComponent<Engine::RectTransform>()->SetOffsetMin(
                {look.iconInset + look.iconSize * 0.5f, 0.0f});
        }
        Label(label, look.label, look.fontSize);
    }
    return object.AddComponent<Engine::Button>();
}

Engine::GameObject& Spinner(Engine::GameObject& parent, const std::string& name, float size,
                            glm::vec2 position, glm::vec2 anchor) {
    Engine::GameObject& object = Child(parent, name, glm::vec2(size), position, anchor);
    auto& picture = object.AddComponent<Engine::Image>();
    picture.SetSprite(Engine::UiArt::Spinner());
    picture.SetRaycastTarget(false);
    object.AddComponent<LoaderScript>();
    return object;
}

} // namespace Scenes::FlowUi
