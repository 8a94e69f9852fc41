#pragma once
// A splash-like scene with the advert managers, as the game authors it: a "Canvas" for pop-ups,
// the APIManager and the AdManager, the built-in test network in the frame loop (scriptable),
// web requests polled per frame, the UI and tweens running, and the in-house templates
// registered with two plain stand-ins for the exit and settings pop-ups.

#include "ads/ad_manager.h"
#include "ads/api_manager.h"
#include "front_end/global_variables.h"
#include "front_end/pop_up.h"
#include "platform/ads/test_ad_network.h"
#include "platform/core/assets.h"
#include "platform/net/http.h"
#include "platform/os/os.h"
#include "platform/ui/ui_fixture.h"
#include "scenes/templates/ads/ads_templates.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

// The exit and settings pop-ups are another part's; these have the same template structure.
class PlainPopUp : public PopUp {};

inline void RegisterPlainPopUp(const std::string& name) {
    Engine::Resources::Register("PopUps/" + name, [](Engine::GameObject& root) {
        root.AddComponent<Engine::RectTransform>();
        root.AddComponent<Engine::Image>().SetAlpha(0.0f);
        root.AddComponent<PlainPopUp>();
        Engine::GameObject& panel = Engine::GameObject::Create("Panel");
        panel.transform().SetParent(&root.transform(), false);
        panel.AddComponent<Engine::RectTransform>().SetLocalScale({0.0f, 0.0f, 1.0f});
    });
}

class AdManagerTest : public UiTest {
protected:
    static Engine::Ads::TestAdNetwork::Options NetworkOptions() {
        Engine::Ads::TestAdNetwork::Options options;
        options.loadSeconds = 0.1;   // seconds of real time
        options.rewardSeconds = 1.0; // a watched rewarded advert pays out after this
        return options;
    }

    explicit AdManagerTest(Engine::Ads::TestAdNetwork::Options options = NetworkOptions())
        : network(systems
                      .Add({.parts = Engine::RunSystems::kHttp | Engine::RunSystems::kAds,
                            .ads = options})
                      .ads()) {
        previousOpener = Engine::Os::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        Scenes::RegisterAdTemplates();
        RegisterPlainPopUp("BackPopUp");
        RegisterPlainPopUp("SettingPopUp");
    }
    void TearDown() override {
        UiTest::TearDown();
        Engine::Os::SetUrlOpener(previousOpener);
    }

    // Registers and loads the splash-like scene and runs its first frame. `extra` adds objects.
    void LoadSplash(std::function<void()> extra = {}) {
        const int index = AddScene("Splash", [this, extra] {
            ++splashBuilds;
            MakeCanvas("Canvas");
            Engine::GameObject::Create("APIManager").AddComponent<APIManager>();
            Engine::GameObject::Create("AdManager").AddComponent<AdManager>();
            if (extra) {
                extra();
            }
        });
        runtime.LoadSceneNow(index);
        Frames(1);
    }

    APIManager& Api() { return *APIManager::Instance; }
    AdManager& Ads() { return *AdManager::Instance; }

    // A document with every member the game reads; `adsMembers` entries replace members of the
    // first "adsData" element (a later duplicate key wins in the reader).
    static std::string Document(const std::string& adsMembers = "") {
        std::string ads = R"("ads_show_flag": "on", "am_interstitial": "inter-1",
            "am_banner": "banner-1", "am_reward_video": "reward-1", "is_available_on_store": "yes",
            "other_app_url": "https://other.example/app", "title": "Moved",
            "body_text": "Get the new one", "button_text": "Open", "in_house_ads_app_id": 0,
            "ad_time": 0, "ad_count": 0)";
        if (!adsMembers.empty()) {
            ads += ", " + adsMembers;
        }
        // The pictures are not routed on the loopback server: tests hand them over themselves.
        return "{\"adsData\": [{" + ads + R"(}], "inHouseAdsData": [{
            "interstitial_ads_image": "inter.png", "interstitial_ads_url": "https://house.example/i",
            "banner_ads_image": "banner.png", "banner_ads_url": "https://house.example/b"}]})";
    }
    // Applies a document as a successful fetch does.
    void Configure(const std::string& adsMembers = "") { Api().SetAdData(Document(adsMembers)); }

    // Runs frames until `done`, with a millisecond of real time between them for the loopback
    // server; false after `maxWallSeconds`.
    bool RunUntil(const std::function<bool()>& done, double maxWallSeconds = 10.0) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Open pop-ups of a template: children of the scene's canvas named "<name>(Clone)".
    static std::vector<Engine::GameObject*> OpenPopUps(const std::string& name) {
        std::vector<Engine::GameObject*> found;
        if (Engine::GameObject* canvas = Engine::GameObject::Find("Canvas")) {
            for (Engine::Transform* child : canvas->transform().children()) {
                if (!child->gameObject().IsDestroyed() &&
                    child->gameObject().name() == name + "(Clone)") {
                    found.push_back(&child->gameObject());
                }
            }
        }
        return found;
    }
    static int CountOpen(const std::string& name) {
        return static_cast<int>(OpenPopUps(name).size());
    }
    static Engine::GameObject* FindOpen(const std::string& name) {
        const auto found = OpenPopUps(name);
        return found.empty() ? nullptr : found.back();
    }
    // Information lines that start with `prefix`.
    int InfoStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const Engine::Log::Entry& entry : log.Entries()) {
            count += entry.level == Engine::Log::Level::Info && entry.text.rfind(prefix, 0) == 0;
        }
        return count;
    }
    int Info(const std::string& line) const { return log.Count(Engine::Log::Level::Info, line); }

    // The centre of a UI object on screen, in pixels.
    static glm::vec2 CentreOf(const Engine::GameObject& object) {
        const Engine::Rect rect = object.GetComponent<Engine::RectTransform>()->GetScreenRect();
        return {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
    }

    Engine::Ads::TestAdNetwork& network;
    Engine::Os::UrlOpener previousOpener;
    std::vector<std::string> opened; // addresses handed to the system
    int splashBuilds = 0;
};

} // namespace Testing
