/*
 * Builds a UI tree once, then on each update makes it match what the network reports. Install
 * finds or creates the view and Build lays out the hidden panel with its close button. Update then
 * polls the network for the full-screen advert first and the banners second. The adverts' state
 * stays in the network: the view keeps only references to its UI objects, and strips are made as
 * banners need them.
 */
#include "platform/ads/test_ad_view.h"

#include "platform/ads/test_ad_network.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_art.h"

#include <cmath>

namespace Engine::Ads {

namespace {

// The look of the test adverts: plainly a stand-in, bright and readable on a phone.
struct ViewValues {
    Color backdrop{0.06f, 0.08f, 0.14f, 0.96f}; // nearly opaque: the game is covered
    glm::vec2 panelSize{900.0f, 760.0f};        // canvas units, inside the 1080 width
    int titleSize = 84;
    int kindSize = 60;
    int unitSize = 40;
    int countdownSize = 72;
    Color dark{0.12f, 0.14f, 0.2f, 1.0f};
    Color muted{0.4f, 0.43f, 0.5f, 1.0f};
    glm::vec2 closeSize{140.0f, 140.0f}; // a thumb's target
    float closeMargin = 40.0f;           // from the top right corner
    Color bannerColor{1.0f, 0.85f, 0.25f, 1.0f};
    int bannerTextSize = 36;
};
const ViewValues kValues;

// Gives the new object a RectTransform straight away, so callers fetch it without a null check.
GameObject& Child(GameObject& parent, const std::string& name) {
    GameObject& object = GameObject::Create(name);
    object.transform().SetParent(&parent.transform(), false);
    object.AddComponent<RectTransform>();
    return object;
}

// The anchors span the parent's width at mid-height, so `position` is an offset from the middle
// line. The width delta of -80 leaves 40 units free on each side: 820 units of text in the 900
// wide panel. Raycasts are off so that a tap on the words reaches what lies behind them.
Text& Label(GameObject& parent, const std::string& name, int size, FontStyle style,
            const Color& color, glm::vec2 position, float height) {
    GameObject& object = Child(parent, name);
    auto& rect = *object.GetComponent<RectTransform>();
    rect.SetAnchorMin({0.0f, 0.5f});
    rect.SetAnchorMax({1.0f, 0.5f});
    rect.SetSizeDelta({-80.0f, height});
    rect.SetAnchoredPosition(position);
    auto& text = object.AddComponent<Text>();
    text.SetFontSize(size);
    text.SetFontStyle(style);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetColor(color);
    text.SetRaycastTarget(false);
    return text;
}

} // namespace

TestAdView& TestAdView::Install(TestAdNetwork& network) {
    for (TestAdView* view : FindObjectsOfType<TestAdView>()) {
        if (view->m_network == &network) {
            return *view;
        }
    }
    GameObject& object = GameObject::Create(kObjectName);
    DontDestroyOnLoad(object);
    auto& canvas = object.AddComponent<Canvas>();
    canvas.SetSortingOrder(kSortingOrder);
    object.AddComponent<GraphicRaycaster>();
    auto& view = object.AddComponent<TestAdView>();
    // Both must be set before the Update below, which shows nothing for a null network and needs
    // the canvas for its scale.
    view.m_network = &network;
    view.m_canvas = Ref<Canvas>(canvas);
    view.Build();
    view.Update(); // on screen from the frame it was made in
    return view;
}

void TestAdView::Build() {
    GameObject& full = Child(gameObject(), "FullScreenAdvert");
    full.GetComponent<RectTransform>()->Stretch();
    auto& backdrop = full.AddComponent<Image>();
    backdrop.SetColor(kValues.backdrop); // takes every tap: nothing beneath gets one
    m_fullScreen = Ref<GameObject>(full);

    GameObject& panel = Child(full, "Panel");
    panel.GetComponent<RectTransform>()->SetSizeDelta(kValues.panelSize);
    auto& panelImage = panel.AddComponent<Image>();
    panelImage.SetSprite(UiArt::Panel());
    panelImage.SetType(ImageType::Sliced);
    m_title = Ref<Text>(Label(panel, "Title", kValues.titleSize, FontStyle::Bold, kValues.dark,
                              {0.0f, 230.0f}, 120.0f));
    m_title->SetText("Test Ad");
    // The kind line says what closing does, so a tester knows what to expect.
    m_unit = Ref<Text>(Label(panel, "Kind", kValues.kindSize, FontStyle::Normal, kValues.dark,
                             {0.0f, 90.0f}, 160.0f));
    Label(panel, "Note", kValues.unitSize, FontStyle::Normal, kValues.muted, {0.0f, -60.0f}, 100.0f)
        .SetText("Shown by the built-in test ad network");
    m_countdown =
        Ref<Text>(Label(panel, "Countdown", kValues.countdownSize, FontStyle::Bold,
                        UiArt::PaletteColor(UiArt::Palette::Orange), {0.0f, -220.0f}, 120.0f));

    GameObject& close = Child(full, "Close");
    auto& closeRect = *close.GetComponent<RectTransform>();
    // Anchors and pivot share the top right corner, so the negative offset moves the button
    // inward: its top and right edges lie 40 units from the screen's.
    closeRect.SetAnchorMin({1.0f, 1.0f});
    closeRect.SetAnchorMax({1.0f, 1.0f});
    closeRect.SetPivot({1.0f, 1.0f});
    closeRect.SetSizeDelta(kValues.closeSize);
    closeRect.SetAnchoredPosition({-kValues.closeMargin, -kValues.closeMargin});
    auto& closeImage = close.AddComponent<Image>();
    closeImage.SetSprite(UiArt::Button(UiArt::Palette::Grey));
    closeImage.SetType(ImageType::Sliced);
    GameObject& icon = Child(close, "Icon");
    icon.GetComponent<RectTransform>()->Stretch();
    auto& iconImage = icon.AddComponent<Image>();
    iconImage.SetSprite(UiArt::IconSprite(UiArt::Icon::Close));
    iconImage.SetPreserveAspect(true);
    // Taps on the cross must land on the button's own image.
    iconImage.SetRaycastTarget(false);
    auto& button = close.AddComponent<Button>();
    button.onClick.AddListener([this] {
        if (NetworkStillInstalled()) {
            m_network->CloseFullScreen();
        }
        // Hides the closed advert at once instead of on the next frame.
        Update();
    });
    m_close = Ref<Button>(button);

    full.SetActive(false);
}

// Compares pointers only, so a network that has been replaced is not touched. Check this before
// each use of m_network; otherwise the pointer may be stale.
bool TestAdView::NetworkStillInstalled() const {
    return m_network != nullptr && Installed() == m_network;
}

// Banners come second because a newly made strip joins as the last sibling, above the panel;
// ShowBanners ends by raising the panel again.
void TestAdView::Update() {
    ShowFullScreen();
    ShowBanners();
}

void TestAdView::ShowFullScreen() {
    if (!m_fullScreen) {
        return;
    }
    // A network that is no longer installed counts as having no advert, which hides the panel.
    const auto state = NetworkStillInstalled() ? m_network->FullScreen() : std::nullopt;
    if (!state) {
        m_fullScreen->SetActive(false);
        return;
    }
    const bool rewarded = state->kind == AdKind::Rewarded;
    m_unit->SetText(std::string(rewarded ? "Rewarded video" : "Interstitial") + "\n" +
                    state->unitId);
    if (!rewarded) {
        m_countdown->SetText("");
    } else if (state->rewardEarned) {
        m_countdown->SetText("Reward earned");
    } else {
        // Rounded up, so 4.2 seconds left reads 5 and 0.3 still reads 1; the line does not show 0
        // while time remains.
        const int seconds = static_cast<int>(std::ceil(state->rewardSecondsLeft));
        m_countdown->SetText("Reward in " + std::to_string(seconds) + " s");
    }
    m_fullScreen->SetActive(true);
    m_fullScreen->transform().SetAsLastSibling();
}

// Label's box is tied to the middle line with zero height here, so its anchors are then moved to
// the strip's corners. The text area thus follows whatever height ShowBanners sets, with 20 units
// free at each end.
TestAdView::Strip TestAdView::MakeStrip() {
    GameObject& object = Child(gameObject(), "Banner");
    auto& image = object.AddComponent<Image>();
    image.SetColor(kValues.bannerColor);
    Strip strip;
    strip.object = Ref<GameObject>(object);
    strip.rect = Ref<RectTransform>(object.GetComponent<RectTransform>());
    strip.label = Ref<Text>(Label(object, "Label", kValues.bannerTextSize, FontStyle::Bold,
                                  kValues.dark, {0.0f, 0.0f}, 0.0f));
    strip.label->rectTransform()->SetAnchorMin({0.0f, 0.0f});
    strip.label->rectTransform()->SetAnchorMax({1.0f, 1.0f});
    strip.label->rectTransform()->SetSizeDelta({-40.0f, 0.0f});
    return strip;
}

// Strips are pooled: the list grows to the number of banners visible at once, and spare strips are
// hidden for reuse.
void TestAdView::ShowBanners() {
    std::vector<TestAdNetwork::BannerState> banners;
    if (NetworkStillInstalled()) {
        banners = m_network->VisibleBanners();
    }
    // Strips whose object was destroyed must go first, since the loop below uses each one
    // unchecked.
    std::erase_if(m_strips, [](const Strip& strip) { return !strip.object; });
    while (m_strips.size() < banners.size()) {
        m_strips.push_back(MakeStrip());
    }
    // The network gives the height in screen pixels; the canvas lays out in its own units.
    const float scale = m_canvas ? m_canvas->scaleFactor() : 1.0f;
    // Dividing by the scale factor turns pixels into canvas units: 150 pixels at a scale of 1.5
    // make 100 units. A scale of zero or less is replaced by 1 to keep the division valid.
    const float height = TestAdNetwork::BannerHeight(static_cast<float>(Screen::width()),
                                                     static_cast<float>(Screen::height())) /
                         (scale > 0.0f ? scale : 1.0f);
    for (std::size_t i = 0; i < m_strips.size(); ++i) {
        Strip& strip = m_strips[i];
        if (i >= banners.size()) {
            strip.object->SetActive(false);
            continue;
        }
        const bool top = banners[i].position == AdPosition::Top;
        // Moving anchors and pivot together makes the strip hang from the top edge or stand on the
        // bottom one. The whole layout is set on each update because strip i may serve another
        // banner than before.
        strip.rect->SetAnchorMin({0.0f, top ? 1.0f : 0.0f});
        strip.rect->SetAnchorMax({1.0f, top ? 1.0f : 0.0f});
        strip.rect->SetPivot({0.5f, top ? 1.0f : 0.0f});
        strip.rect->SetSizeDelta({0.0f, height});
        strip.rect->SetAnchoredPosition({0.0f, 0.0f});
        strip.label->SetText("Test banner  " + banners[i].unitId);
        strip.object->SetActive(true);
    }
    // A full-screen advert covers the banners.
    if (m_fullScreen) {
        m_fullScreen->transform().SetAsLastSibling();
    }
}

bool TestAdView::ShowsFullScreen() const {
    return m_fullScreen && m_fullScreen->activeSelf();
}

// The label keeps its last text after the panel is hidden, so visibility is checked first.
std::string TestAdView::CountdownText() const {
    return ShowsFullScreen() && m_countdown ? m_countdown->text() : std::string();
}

// Strip i shows banner i, so skipping the hidden ones keeps the network's order. The pointers are
// borrowed from the UI objects.
std::vector<RectTransform*> TestAdView::Banners() const {
    std::vector<RectTransform*> shown;
    for (const Strip& strip : m_strips) {
        if (strip.object && strip.object->activeSelf()) {
            shown.push_back(strip.rect.Get());
        }
    }
    return shown;
}

} // namespace Engine::Ads
