/*
 * Creates the pair of advert managers and builds a panel of buttons that exercises them by hand. A
 * table gives each button its name, text, colour and action, and one loop lays the table out as a
 * grid and connects the taps. Most actions run on the panel's own TestAds component, while two go
 * straight to the AdManager. The panel also starts a configuration fetch, which is skipped if no
 * APIManager exists by then, so the managers are best created first.
 */
#include "scenes/templates/ads/ad_test_panel.h"

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "ads/test_ads.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_art.h"
#include "scenes/common/ui_pieces.h"
#include "scenes/templates/ads/ads_templates.h"

#include <array>
#include <functional>
#include <string>

namespace Scenes {

namespace {

using Engine::UiArt::Palette;
using UiPieces::Child;
using UiPieces::Label;

// Every value of the panel, in canvas units of the 1080x1920 reference.
struct PanelValues {
    // Below the middle of the screen, where sandboxes keep their own buttons, and above a
    // bottom banner (at most 90 density-independent units, 150 canvas units on a phone).
    // The buttons' places are what the touch script tests/ads/ad_sandbox.touches taps.
    // Its top edge stays below -250, where the UI sandbox's own buttons end.
    glm::vec2 size{1040.0f, 480.0f};
    // With a height of 480 the panel runs from -265 down to -745. The reference screen ends at
    // -960, so a 150-unit banner reaches up to -810 and leaves 65 units free.
    float centreY = -505.0f;
    Engine::Color tint{1.0f, 1.0f, 1.0f, 0.92f};
    float titleY = 205.0f;
    int titleFont = 40;
    glm::vec2 button{320.0f, 120.0f}; // a thumb's target; three across
    // Buttons 320 wide leave 20 between columns; the three span 1000 of the panel's 1040.
    float columnStep = 340.0f;
    // Rows are 130 apart for buttons 120 tall, leaving 10 between them. The top row ends at 170,
    // just under the title's area, which starts at 175.
    std::array<float, 3> rowsY{110.0f, -20.0f, -150.0f};
    int buttonFont = 30; // "INTERSTITIAL" fits the button with room to spare
};
const PanelValues kValues;

// Asks for the advert configuration once, as the splash does at launch.
class FetchAdConfigurationOnStart final : public Engine::Behaviour {
public:
    void Start() override {
        APIManager* api = APIManager::Instance.Get();
        if (api == nullptr || api->isDataFatched) {
            return;
        }
        // The reply may arrive after the manager has gone, so the callback holds a reference it
        // can test instead of the bare pointer.
        Engine::Ref<APIManager> ref(api);
        api->FetchAdData(
            [ref](const std::string& data) {
                if (ref) {
                    ref->SetAdData(data);
                }
            },
            [](const std::string& error) {
                Engine::Log::Info("Ad test panel: no advert configuration: " + error);
            });
    }
};

// The action receives TestAds as an argument, so the table's entries need no captures.
struct PanelButton {
    const char* name;
    const char* label;
    Palette palette;
    std::function<void(TestAds&)> click;
};

// Returns null after logging when there is no manager, so callers test the result before using it.
AdManager* Ads() {
    AdManager* ads = AdManager::Instance.Get();
    if (ads == nullptr) {
        Engine::Log::Error("Ad test panel: no AdManager in the game");
    }
    return ads;
}

} // namespace

void CreateAdvertManagers() {
    RegisterAdTemplates();
    Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
    Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
}

Engine::GameObject& CreateAdTestPanel(Engine::Transform& canvas) {
    Engine::GameObject& panel =
        Child(canvas.gameObject(), "AdTestPanel", kValues.size, {0.0f, kValues.centreY});
    auto& face = panel.AddComponent<Engine::Image>();
    face.SetSprite(Engine::UiArt::Panel());
    face.SetType(Engine::ImageType::Sliced);
    face.SetColor(kValues.tint);
    auto& tests = panel.AddComponent<TestAds>();
    panel.AddComponent<FetchAdConfigurationOnStart>();

    Engine::GameObject& title =
        Child(panel, "Title", {kValues.size.x, 60.0f}, {0.0f, kValues.titleY});
    Label(title, "ADVERTS", kValues.titleFont, {0.2f, 0.22f, 0.3f, 1.0f});

    // The order here is the order on screen, row by row from the top left. Nine entries fill the
    // three rows; a tenth would give row index 3 and needs another value in rowsY first.
    const std::array<PanelButton, 9> buttons{{
        {"LoadInterstitialButton", "LOAD\nINTERSTITIAL", Palette::Blue,
         [](TestAds& t) { t.LoadInterstitial(); }},
        {"ShowInterstitialButton", "SHOW\nINTERSTITIAL", Palette::Blue,
         [](TestAds& t) { t.ShowInterstitial(); }},
        {"HouseInterstitialButton", "HOUSE\nINTERSTITIAL", Palette::Purple,
         [](TestAds& t) { t.ShowInterstitialCustom(); }},
        {"ShowBannerButton", "SHOW\nBANNER", Palette::Green, [](TestAds& t) { t.ShowBanner(); }},
        {"HideBannerButton", "HIDE\nBANNER", Palette::Grey, [](TestAds& t) { t.HideBanner(); }},
        {"HouseBannerButton", "HOUSE\nBANNER", Palette::Purple,
         [](TestAds& t) { t.ShowBannerCustom(); }},
        {"HideHouseBannerButton", "HIDE HOUSE\nBANNER", Palette::Grey,
         [](TestAds& t) { t.HideBannerCustom(); }},
        {"RewardedButton", "REWARDED\nVIDEO", Palette::Orange,
         [](TestAds&) {
             if (AdManager* ads = Ads()) {
                 ads->ShowRewardedVideo();
             }
         }},
        {"StoreNoticeButton", "STORE\nNOTICE", Palette::Red,
         [](TestAds&) {
             if (AdManager* ads = Ads()) {
                 ads->OpenPopUp(AdManager::NameOf(AdManager::PopUpType::AvailableOnStorePopUp));
             }
         }},
    }};
    Engine::Ref<TestAds> panelRef(tests);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // For i = 5 the column is 2 and the row 1, giving x = (2 - 1) * 340 = 340 and y = -20: the
        // house banner button, at the right of the middle row.
        const float x = (static_cast<float>(i % 3) - 1.0f) * kValues.columnStep;
        const float y = kValues.rowsY[i / 3];
        Engine::GameObject& object = Child(panel, buttons[i].name, kValues.button, {x, y});
        auto& image = object.AddComponent<Engine::Image>();
        image.SetSprite(Engine::UiArt::Button(buttons[i].palette));
        image.SetType(Engine::ImageType::Sliced);
        Engine::GameObject& label = Child(object, "Label", kValues.button, {0.0f, 0.0f});
        label.GetComponent<Engine::RectTransform>()->Stretch();
        Label(label, buttons[i].label, kValues.buttonFont, Engine::Color::White());
        auto& button = object.AddComponent<Engine::Button>();
        // The action is copied into the listener because the table is a local that ends with this
        // function. The reference is tested at each tap, so a tap does nothing once TestAds is
        // gone.
        button.onClick.AddListener([panelRef, click = buttons[i].click] {
            if (panelRef) {
                click(*panelRef);
            }
        });
    }
    return panel;
}

} // namespace Scenes
