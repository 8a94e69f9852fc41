/*
 * Builds the object trees of the in-house advert pop-ups and registers one builder function for
 * each resource path. A builder dresses the root it is given, adds the pop-up's component, then
 * creates the children and stores references to the images, texts and buttons in that component's
 * fields. The two full-screen pop-ups share the helpers for the root and the panel. The advert
 * pictures and most of the notice's texts are not set here; the templates supply only the places
 * for them.
 */
#include "scenes/templates/ads/ads_templates.h"

#include "ads/available_on_store_pop_up.h"
#include "ads/banner_ad_pop_up.h"
#include "ads/interstitial_ad_pop_up.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_art.h"

#include <string>

namespace Scenes {

namespace {

// Every value of the three templates, in canvas units of the 1080x1920 reference.
struct AdTemplateValues {
    // Banner: the ad manager's fallback height, so the template reads the same when opened
    // with a position it does not know.
    float bannerHeight = 100.0f;
    Engine::Color bannerBackground{0.1f, 0.11f, 0.14f, 1.0f}; // letterbox behind the picture

    // Full-screen pop-ups: the presenter fades this clear backdrop to 0.75 black.
    Engine::Color backdrop{0.0f, 0.0f, 0.0f, 0.0f};

    // Interstitial: the bundled picture is 9:16; the panel keeps that shape inside the screen
    // with room for the close button's shadow.
    glm::vec2 interstitialPanel{900.0f, 1600.0f};
    float pictureInset = 30.0f;            // panel frame around the picture
    glm::vec2 closeSize{130.0f, 130.0f};   // a thumb's target, over the panel's corner
    glm::vec2 closeOffset{-10.0f, -10.0f}; // from the panel's top right corner

    // Store notice.
    glm::vec2 noticePanel{920.0f, 1060.0f};
    int titleSize = 68;
    int messageSize = 44;
    int buttonTextSize = 56;
    glm::vec2 buttonSize{640.0f, 150.0f}; // at least 120 tall: a thumb's target
    Engine::Color ink{0.13f, 0.15f, 0.22f, 1.0f};
    Engine::Color muted{0.3f, 0.33f, 0.4f, 1.0f};
    const char* cancelLabel = "Not now";
};
const AdTemplateValues kValues;

// Every child gets its RectTransform here, which is what lets Rect be used on it straight away.
Engine::GameObject& Child(Engine::GameObject& parent, const std::string& name) {
    Engine::GameObject& object = Engine::GameObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    object.AddComponent<Engine::RectTransform>();
    return object;
}

// The object must already have a RectTransform, since the result is dereferenced without a test.
// Objects made by Child meet this.
Engine::RectTransform& Rect(Engine::GameObject& object) {
    return *object.GetComponent<Engine::RectTransform>();
}

// Root of a full-screen pop-up: covers the canvas, clear backdrop that takes every tap.
void FullScreenRoot(Engine::GameObject& root) {
    // The root does not come from Child, so its RectTransform is added here.
    root.AddComponent<Engine::RectTransform>().Stretch();
    root.AddComponent<Engine::Image>().SetColor(kValues.backdrop);
}

// The pop-up's first child: a rounded panel scaled to nothing until it pops in.
Engine::GameObject& Panel(Engine::GameObject& root, glm::vec2 size) {
    Engine::GameObject& panel = Child(root, "Panel");
    Rect(panel).SetSizeDelta(size);
    Rect(panel).SetLocalScale({0.0f, 0.0f, 1.0f});
    auto& image = panel.AddComponent<Engine::Image>();
    image.SetSprite(Engine::UiArt::Panel());
    image.SetType(Engine::ImageType::Sliced);
    return panel;
}

// Creates the text without any content and returns it, so the caller can set the words or hand the
// text to the pop-up's component. It fills its parent, so the parent's size decides the text area.
Engine::Text& Label(Engine::GameObject& parent, const std::string& name, int size,
                    Engine::FontStyle style, const Engine::Color& color) {
    Engine::GameObject& object = Child(parent, name);
    Rect(object).Stretch();
    auto& text = object.AddComponent<Engine::Text>();
    text.SetFontSize(size);
    text.SetFontStyle(style);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    text.SetColor(color);
    // The label covers its whole parent; with this off, a tap on the words reaches the button
    // beneath.
    text.SetRaycastTarget(false);
    return text;
}

// Makes the face and the button but no caption; callers add a Label under the returned button's
// object.
Engine::Button& FaceButton(Engine::GameObject& parent, const std::string& name,
                           Engine::UiArt::Palette palette, glm::vec2 size, glm::vec2 position) {
    Engine::GameObject& object = Child(parent, name);
    Rect(object).SetSizeDelta(size);
    Rect(object).SetAnchoredPosition(position);
    auto& image = object.AddComponent<Engine::Image>();
    image.SetSprite(Engine::UiArt::Button(palette));
    image.SetType(Engine::ImageType::Sliced);
    return object.AddComponent<Engine::Button>();
}

void BuildBannerAdPopUp(Engine::GameObject& root) {
    root.SetTag("BannerAdPopUp");
    auto& rect = root.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({1.0f, 0.0f});
    rect.SetPivot({0.5f, 0.5f});
    // The anchors lie on the two bottom corners, so the offsets are distances from the bottom edge
    // and the sides: the strip runs from 0 to 100 in height and follows the canvas in width.
    rect.SetOffsetMin({0.0f, 0.0f});
    rect.SetOffsetMax({0.0f, kValues.bannerHeight});
    root.AddComponent<Engine::Image>().SetColor(kValues.bannerBackground);
    auto& popUp = root.AddComponent<BannerAdPopUp>();

    Engine::GameObject& panel = Child(root, "Panel");
    Rect(panel).Stretch();
    Engine::GameObject& picture = Child(panel, "Picture");
    Rect(picture).Stretch();
    popUp.bannerAdImage = Engine::Ref<Engine::Image>(picture.AddComponent<Engine::Image>());
    // The button sits on the same object as the picture, so the picture's rectangle is also the
    // tap area.
    popUp.openButton = Engine::Ref<Engine::Button>(picture.AddComponent<Engine::Button>());
}

void BuildInterstitialAdPopUp(Engine::GameObject& root) {
    FullScreenRoot(root);
    // The component is added before the children exist; its references are filled in one by one as
    // each child is made below.
    auto& popUp = root.AddComponent<InterstitialAdPopUp>();

    Engine::GameObject& panel = Panel(root, kValues.interstitialPanel);
    Engine::GameObject& picture = Child(panel, "Picture");
    Rect(picture).Stretch();
    // The minimum moves the bottom left corner inwards and the maximum, being negative, the top
    // right. With 30 on each side, 840 by 1540 of the 900 by 1600 panel is left for the picture.
    Rect(picture).SetOffsetMin({kValues.pictureInset, kValues.pictureInset});
    Rect(picture).SetOffsetMax({-kValues.pictureInset, -kValues.pictureInset});
    popUp.interstitialAdImage = Engine::Ref<Engine::Image>(picture.AddComponent<Engine::Image>());
    popUp.openButton = Engine::Ref<Engine::Button>(picture.AddComponent<Engine::Button>());

    Engine::GameObject& close = Child(panel, "Close");
    // Anchor and pivot are both the top right corner, so the offset runs from corner to corner.
    // The button lies between 10 and 140 units in from the panel's top and right edges, and so
    // overlaps the picture, which begins 30 in.
    Rect(close).SetAnchorMin({1.0f, 1.0f});
    Rect(close).SetAnchorMax({1.0f, 1.0f});
    Rect(close).SetPivot({1.0f, 1.0f});
    Rect(close).SetSizeDelta(kValues.closeSize);
    Rect(close).SetAnchoredPosition(kValues.closeOffset);
    auto& face = close.AddComponent<Engine::Image>();
    face.SetSprite(Engine::UiArt::Button(Engine::UiArt::Palette::Red));
    face.SetType(Engine::ImageType::Sliced);
    Engine::GameObject& icon = Child(close, "Icon");
    Rect(icon).Stretch();
    auto& iconImage = icon.AddComponent<Engine::Image>();
    iconImage.SetSprite(Engine::UiArt::IconSprite(Engine::UiArt::Icon::Close));
    iconImage.SetPreserveAspect(true);
    // The icon is stretched over the whole close button and would otherwise take the taps meant
    // for it.
    iconImage.SetRaycastTarget(false);
    popUp.closeButton = Engine::Ref<Engine::Button>(close.AddComponent<Engine::Button>());
}

void BuildAvailableOnStorePopUp(Engine::GameObject& root) {
    FullScreenRoot(root);
    auto& popUp = root.AddComponent<AvailableOnStorePopUp>();

    Engine::GameObject& panel = Panel(root, kValues.noticePanel);
    Engine::GameObject& titleArea = Child(panel, "TitleArea");
    Rect(titleArea).SetAnchorMin({0.0f, 1.0f});
    Rect(titleArea).SetAnchorMax({1.0f, 1.0f});
    Rect(titleArea).SetPivot({0.5f, 1.0f});
    // The area is anchored across the panel's full width, so the size is added to that width: 920
    // - 100 = 820 wide. The height is a plain 200, because both anchors share the top edge.
    Rect(titleArea).SetSizeDelta({-100.0f, 200.0f});
    Rect(titleArea).SetAnchoredPosition({0.0f, -60.0f});
    popUp.titleText = Engine::Ref<Engine::Text>(
        Label(titleArea, "Title", kValues.titleSize, Engine::FontStyle::Bold, kValues.ink));

    Engine::GameObject& messageArea = Child(panel, "MessageArea");
    Rect(messageArea).SetSizeDelta({kValues.noticePanel.x - 120.0f, 320.0f});
    // Measured from the panel's centre, the message runs from 270 down to -50. The title area
    // hangs 60 below the top edge at 530 and ends at 270, so the two meet without overlapping;
    // changing one height means moving the other.
    Rect(messageArea).SetAnchoredPosition({0.0f, 110.0f});
    popUp.messageText = Engine::Ref<Engine::Text>(Label(messageArea, "Message", kValues.messageSize,
                                                        Engine::FontStyle::Normal, kValues.muted));

    // This button covers -125 to -275, which leaves 75 units under the message. Its label gets no
    // text here, unlike the cancel button's.
    Engine::Button& open = FaceButton(panel, "Open", Engine::UiArt::Palette::Green,
                                      kValues.buttonSize, {0.0f, -200.0f});
    Label(open.gameObject(), "Label", kValues.buttonTextSize, Engine::FontStyle::Bold,
          Engine::Color::White());
    popUp.openButton = Engine::Ref<Engine::Button>(open);

    // Covers -305 to -455: 30 units below the open button and 75 above the panel's foot at -530.
    Engine::Button& cancel = FaceButton(panel, "Cancel", Engine::UiArt::Palette::Grey,
                                        kValues.buttonSize, {0.0f, -380.0f});
    Label(cancel.gameObject(), "Label", kValues.buttonTextSize, Engine::FontStyle::Bold,
          Engine::Color::White())
        .SetText(kValues.cancelLabel);
    popUp.cancelButton = Engine::Ref<Engine::Button>(cancel);
}

} // namespace

// Passes the builder functions themselves, not finished objects. Each path ends in the name of the
// component its builder adds, so a renamed pop-up needs both kept in step.
void RegisterAdTemplates() {
    Engine::Resources::Register("PopUps/BannerAdPopUp", BuildBannerAdPopUp);
    Engine::Resources::Register("PopUps/InterstitialAdPopUp", BuildInterstitialAdPopUp);
    Engine::Resources::Register("PopUps/AvailableOnStorePopUp", BuildAvailableOnStorePopUp);
}

} // namespace Scenes
