/*
 * Decides when adverts appear, asks the ad network for them and opens the game's own pop-ups on
 * the scene's canvas. Start subscribes RequestAds to the APIManager's data event, and the public
 * show calls reach the network only once the configuration is there and adverts are switched on.
 * Network events come back to the Handle methods, which reload, retry or resume what the advert
 * interrupted. Pop-ups are looked up in a list that Start fills, so none can be found before Start
 * has run. The click flags in GlobalVariables tell OnAdCloseEvents which action to resume.
 */
#include "ads/ad_manager.h"

#include "ads/rewarded_car_shop.h"
#include "front_end/global_variables.h"
#include "front_end/sound_manager.h"
#include "platform/ads/test_ad_network.h"
#include "platform/ads/test_ad_view.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/run_statics.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tween.h"

#include <algorithm>

namespace {

using namespace Engine::Ads;

constexpr const char* kPopUpFolder = "PopUps/";
// Matched as an object tag in HideCustomBanner, while the same text from NameOf is matched as a
// template name. Nothing here sets the tag, so the banner template has to carry it.
constexpr const char* kBannerTag = "BannerAdPopUp";
constexpr const char* kCanvasName = "Canvas";
constexpr float kBackdropAlpha = 0.75f; // the dimmed screen behind a pop-up
constexpr float kEntranceSeconds = 0.4f;
constexpr float kFallbackBannerHeight = 100.0f; // canvas units

// The pop-up under the scene's canvas, drawn above everything already there. Null, with the
// reason in the log, when the scene has no canvas.
Engine::GameObject* PlaceOnCanvas(const Engine::Template& popUp) {
    Engine::GameObject* canvas = Engine::GameObject::Find(kCanvasName);
    if (canvas == nullptr) {
        Engine::Log::Error("AdManager: no active object named \"Canvas\" to open " + popUp.name() +
                           " on");
        return nullptr;
    }
    Engine::GameObject& opened = Engine::Instantiate(popUp, &canvas->transform());
    // Later siblings are drawn over earlier ones, so this puts the new pop-up in front of what is
    // on the canvas.
    opened.transform().SetAsLastSibling();
    return &opened;
}

Engine::RectTransform* RootRect(Engine::GameObject& popUp, const std::string& name) {
    auto* rect = popUp.GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        Engine::Log::Error("AdManager: pop-up template " + name + " has no rect transform");
    }
    return rect;
}

} // namespace

// The returned text is the key FindPopUp compares with the template names, so renaming a template
// means changing it here as well.
const char* AdManager::NameOf(PopUpType type) {
    switch (type) {
    case PopUpType::BannerAdPopUp:
        return "BannerAdPopUp";
    case PopUpType::InterstitialAdPopUp:
        return "InterstitialAdPopUp";
    case PopUpType::AvailableOnStorePopUp:
        return "AvailableOnStorePopUp";
    case PopUpType::BackPopUp:
        return "BackPopUp";
    case PopUpType::SettingPopUp:
        return "SettingPopUp";
    }
    return "";
}

// Every value other than Top yields "Bottom". The banner form of IOpenPopUp compares its position
// argument with these same strings.
const char* AdManager::NameOf(CustomAdPosition position) {
    return position == CustomAdPosition::Top ? "Top" : "Bottom";
}

// Keeps one manager alive across scene loads. A second one, for instance from reloading the scene
// that contains it, destroys its own object and returns before it can replace Instance or connect
// the network again.
void AdManager::Awake() {
    if (Instance.IsPresent() && Instance.Get() != this) {
        m_duplicate = true;
        Engine::Destroy(gameObject());
        return;
    }
    Instance = Engine::Ref<AdManager>(this);
    Engine::DontDestroyOnLoad(gameObject());
    ConnectTestNetwork();
}

void AdManager::Start() {
    apiManager = APIManager::Instance;
    popUpList.clear();
    if (apiManager) {
        // RequestAds therefore runs when the configuration data is set, not at start-up.
        // m_subscribed records the subscription so that OnDisable removes only what was really
        // added.
        apiManager->OnAdDataSet.Add(this, &AdManager::RequestAds);
        m_subscribed = true;
    } else {
        Engine::Log::Error("AdManager: no APIManager; adverts stay off until one exists");
    }
    // Runs even without an APIManager, because the settings and back pop-ups come from the same
    // list as the advert ones.
    GetPopUpFromResources();
}

void AdManager::Update() {
    if (Engine::Input::GetKeyDown(Engine::Key::Space)) {
        ShowRewardedVideo();
    }
}

void AdManager::OnDisable() {
    // The APIManager may already be gone when this object is disabled, so the reference is tested
    // before it is used.
    if (m_subscribed && apiManager) {
        apiManager->OnAdDataSet.Remove(this, &AdManager::RequestAds);
    }
    m_subscribed = false;
}

void AdManager::ConnectTestNetwork() {
    // The cast gives null both when no network is installed and when another kind is, and in
    // either case the view and the music handler below are left out.
    auto* test = dynamic_cast<TestAdNetwork*>(Installed());
    if (test == nullptr) {
        return;
    }
    TestAdView::Install(*test);
    // The handler outlives scenes, so it looks the sound manager up at every call.
    test->SetMusicPauseHandler([](bool paused) {
        SoundManager* sound = SoundManager::Instance.Get();
        Engine::AudioSource* music = sound != nullptr ? sound->audioForMusic.Get() : nullptr;
        if (music == nullptr) {
            return;
        }
        if (paused) {
            music->Pause();
        } else {
            music->UnPause();
        }
    });
}

// --- Configuration guard --------------------------------------------------------------------

void AdManager::FetchConfiguration() {
    if (!apiManager) {
        Engine::Log::Error("AdManager: no APIManager to fetch the advert configuration with");
        return;
    }
    // Refs: the fetch's routine runs on the APIManager and may outlive this behaviour.
    Engine::Ref<APIManager> api = apiManager;
    // Each callback tests its captured reference when it runs, so an answer that arrives after
    // either object is destroyed is dropped.
    Engine::Ref<AdManager> self(this);
    apiManager->FetchAdData(
        [api](const std::string& data) {
            if (api) {
                api->SetAdData(data);
            }
        },
        [self](const std::string& error) {
            if (self) {
                self->OnFailed(error);
            }
        });
}

// Returns true only when the configuration is already there. Otherwise it starts a fetch and
// returns false at once; the caller's request is dropped, not queued, and has to be made again
// after the data arrives.
bool AdManager::GuardConfiguration() {
    if (apiManager && apiManager->isDataFatched) {
        return true;
    }
    FetchConfiguration();
    return false;
}

// False without an APIManager, so callers that pass this test can rely on apiManager being
// present.
bool AdManager::AdsOn() const {
    return apiManager && apiManager->ads_show_flag;
}

void AdManager::OnFailed(const std::string& str) {
    Engine::Log::Info("OnFailded::" + str);
}

// --- Public operations ----------------------------------------------------------------------

void AdManager::ShowBanner() {
    if (!GuardConfiguration()) {
        return;
    }
    if (AdsOn()) {
        ShowBannerNetwork();
    }
}

void AdManager::HideBanner() {
    if (!GuardConfiguration()) {
        return;
    }
    if (AdsOn() && networkBannerView) {
        networkBannerView->Hide();
    }
    // Runs whether or not adverts are switched on, so a fallback banner opened earlier is still
    // removed.
    HideCustomBanner();
}

void AdManager::RequestInterstitial() {
    if (!GuardConfiguration()) {
        return;
    }
    if (AdsOn()) {
        RequestInterstitialNetwork();
    }
}

// Every path either resumes the interrupted action through OnAdCloseEvents or hands over to
// ShowInterstitialNetwork. A call passes up to three gates: the call counter, the time since the
// last advert, and the configuration with its advert switch.
void AdManager::ShowInterstitial() {
    const int adCount = apiManager ? apiManager->ad_count : 0;
    // With ad_count = 3, the first three calls only resume the action and raise adcounter to 3;
    // the fourth goes on and resets it. With 0, or without an APIManager, no call is held back
    // here.
    if (adcounter < adCount) {
        OnAdCloseEvents();
        ++adcounter;
        return;
    }
    adcounter = 0;
    // Settings and back clicks skip the time limit and do not restart it. For the rest, a call
    // that comes too early has already reset adcounter, so the count starts over as well.
    if (!GlobalVariables::isSettingButtonClicked && !GlobalVariables::isBackButtonClicked) {
        if (!isAdAbleToShow) {
            OnAdCloseEvents();
            return;
        }
        AdAvailabilitySetter();
    }
    if (apiManager && apiManager->isDataFatched) {
        if (AdsOn()) {
            ShowInterstitialNetwork();
        } else {
            OnAdCloseEvents();
        }
        return;
    }
    // The player's action goes on at once instead of waiting for the fetch, whose result can only
    // serve a later call.
    OnAdCloseEvents();
    FetchConfiguration();
}

void AdManager::ShowRewardedVideo() {
    if (!GuardConfiguration()) {
        return;
    }
    if (AdsOn()) {
        ShowRewardedVideoNetwork();
    }
}

void AdManager::RequestAds() {
    if (AdsOn()) {
        RequestInterstitialNetwork();
        // Twice, as the game always asked: the second advert replaces the first in
        // networkRewardedAd while both loads go on, and the first still reports to the same
        // handlers (a failed load of either counts toward the retries).
        RequestRewardedVideoNetwork();
        RequestRewardedVideoNetwork();
    }
    // Started even when adverts are off, so the waiting period counts from the arrival of the
    // configuration.
    AdAvailabilitySetter();
}

void AdManager::AdAvailabilitySetter() {
    StartRoutine(AdAvailabilityTimer());
}

// Blocks timed interstitials for ad_time milliseconds. A value of 30000 waits 30 seconds; a
// negative one is raised to 0, and a missing APIManager also counts as 0.
Engine::Routine AdManager::AdAvailabilityTimer() {
    isAdAbleToShow = false;
    const int milliseconds = apiManager ? apiManager->ad_time : 0;
    co_await Engine::WaitForSeconds(static_cast<float>(std::max(0, milliseconds)) / 1000.0f);
    isAdAbleToShow = true;
}

// Resumes what the player asked for before the advert. At most one action runs per call, in the
// order back, settings, restart, and only that action's flag is cleared. The same method serves
// when an advert is skipped or fails to show, so calling it does not imply that one was seen.
void AdManager::OnAdCloseEvents() {
    // Undoes a pause or slow motion before the action runs, so a reloaded scene does not start
    // with time stopped.
    Engine::Time::SetTimeScale(1.0f);
    if (GlobalVariables::isBackButtonClicked) {
        OpenPopUp(NameOf(PopUpType::BackPopUp));
        GlobalVariables::isBackButtonClicked = false;
    } else if (GlobalVariables::isSettingButtonClicked) {
        OpenPopUp(NameOf(PopUpType::SettingPopUp));
        GlobalVariables::isSettingButtonClicked = false;
    } else if (GlobalVariables::isRestartButtonClicked) {
        Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().buildIndex());
        GlobalVariables::isRestartButtonClicked = false;
    }
}

// --- Network interstitial -------------------------------------------------------------------

void AdManager::RequestInterstitialNetwork() {
    networkInterstitial =
        Network().CreateInterstitial(apiManager ? apiManager->am_interstitial.value_or("") : "");
    // Handlers are attached before LoadAd so that an outcome reported early is not missed. Each
    // request builds a new advert object, so they have to be attached every time.
    networkInterstitial->OnAdFailedToLoad.Add(this, &AdManager::HandleOnAdFailedToLoad);
    networkInterstitial->OnAdClosed.Add(this, &AdManager::HandleOnAdClosed);
    networkInterstitial->OnAdFailedToShow.Add(this, &AdManager::HandleOnAdFailedToShow);
    networkInterstitial->LoadAd(AdRequest::Builder().Build());
}

void AdManager::ShowInterstitialNetwork() {
    if (networkInterstitial && networkInterstitial->IsLoaded()) {
        networkInterstitial->Show();
        return;
    }
    // Nothing is ready: a fresh load is started for a later call, and the game's own interstitial
    // pop-up takes the place of the network one now.
    RequestInterstitialNetwork();
    OpenPopUp(NameOf(PopUpType::InterstitialAdPopUp));
}

void AdManager::HandleOnAdClosed(InterstitialAd& /*sender*/, const EventArgs& /*args*/) {
    // An advert that was shown and closed ends the run of failures, so the next load gets its full
    // number of retries.
    retryNetworkInterstitialCount = 0;
    RequestInterstitialNetwork();
    OnAdCloseEvents();
}

void AdManager::HandleOnAdFailedToLoad(InterstitialAd& /*sender*/,
                                       const AdErrorEventArgs& /*args*/) {
    // With adShowCounter = 3, the first three failures each ask again and the fourth does not. The
    // count keeps rising after that and returns to zero only when an interstitial closes.
    if (retryNetworkInterstitialCount < adShowCounter) {
        RequestInterstitialNetwork();
    }
    ++retryNetworkInterstitialCount;
}

// A loaded interstitial that cannot show would otherwise swallow the click that asked for it:
// the settings or exit pop-up would never open. The interrupted action goes on instead.
void AdManager::HandleOnAdFailedToShow(InterstitialAd& /*sender*/, const AdErrorEventArgs& args) {
    Engine::Log::Info("Interstitial failed to show: " + args.error.message);
    OnAdCloseEvents();
}

// --- Network rewarded advert ----------------------------------------------------------------

void AdManager::RequestRewardedVideoNetwork() {
    networkRewardedAd =
        Network().CreateRewarded(apiManager ? apiManager->am_reward_video.value_or("") : "");
    networkRewardedAd->OnAdLoaded.Add(this, &AdManager::HandleRewardedAdLoaded);
    networkRewardedAd->OnAdFailedToLoad.Add(this, &AdManager::HandleRewardedAdFailedToLoad);
    networkRewardedAd->OnAdOpening.Add(this, &AdManager::HandleRewardedAdOpening);
    networkRewardedAd->OnAdFailedToShow.Add(this, &AdManager::HandleRewardedAdFailedToShow);
    networkRewardedAd->OnUserEarnedReward.Add(this, &AdManager::HandleUserEarnedReward);
    networkRewardedAd->OnAdClosed.Add(this, &AdManager::HandleRewardedAdClosed);
    networkRewardedAd->LoadAd(AdRequest::Builder().Build());
}

void AdManager::ShowRewardedVideoNetwork() {
    if (networkRewardedAd && networkRewardedAd->IsLoaded()) {
        networkRewardedAd->Show();
    }
    // Reached whether or not an advert was shown, so a call that finds nothing loaded still
    // prepares one for the next try.
    RequestRewardedVideoNetwork();
}

void AdManager::HandleUserEarnedReward(RewardedAd& /*sender*/, const Reward& /*reward*/) {
    // A shop whose scene was left tests absent: the reward then selects nothing.
    if (RewardedCarShop* shop = RewardedCarShop::instance.Get()) {
        shop->OnRewardedPlayerACar();
    }
    Engine::Log::Info("HandleRewardedAdRewarded event received for");
}

void AdManager::HandleRewardedAdClosed(RewardedAd& /*sender*/, const EventArgs& /*args*/) {
    // Mirrors the interstitial: closing clears the failure count and loads the next advert. The
    // reward itself is handled separately in HandleUserEarnedReward, so closing alone grants
    // nothing.
    retryNetworkRewardCount = 0;
    RequestRewardedVideoNetwork();
}

void AdManager::HandleRewardedAdFailedToLoad(RewardedAd& /*sender*/,
                                             const AdErrorEventArgs& /*args*/) {
    // Same retry rule as for interstitials, but with its own count, so failures of one kind do not
    // use up the retries of the other.
    if (retryNetworkRewardCount < adShowCounter) {
        RequestRewardedVideoNetwork();
    }
    ++retryNetworkRewardCount;
}

void AdManager::HandleRewardedAdLoaded(RewardedAd& /*sender*/, const EventArgs& /*args*/) {}
void AdManager::HandleRewardedAdOpening(RewardedAd& /*sender*/, const EventArgs& /*args*/) {}
void AdManager::HandleRewardedAdFailedToShow(RewardedAd& /*sender*/,
                                             const AdErrorEventArgs& /*args*/) {}

// --- Network banner -------------------------------------------------------------------------

void AdManager::ShowBannerNetwork() {
    // Clears the previous network banner and any fallback banner before the new view takes over
    // networkBannerView; after the assignment the old view could no longer be hidden through it.
    HideBanner();
    networkBannerView = Network().CreateBanner(apiManager ? apiManager->am_banner.value_or("") : "",
                                               AdSize::SmartBanner, AdPosition::Bottom);
    networkBannerView->OnAdFailedToLoad.Add(this, &AdManager::NetworkBannerView_OnAdFailedToLoad);
    networkBannerView->LoadAd(AdRequest::Builder().Build());
}

void AdManager::HideBannerNetwork() {
    if (networkBannerView) {
        networkBannerView->Hide();
    }
}

void AdManager::NetworkBannerView_OnAdFailedToLoad(BannerView& /*sender*/,
                                                   const AdErrorEventArgs& /*args*/) {
    // The game's own banner fills in when the network has none, at the same bottom edge and 100
    // canvas units high.
    OpenPopUp(NameOf(PopUpType::BannerAdPopUp), NameOf(CustomAdPosition::Bottom),
              kFallbackBannerHeight);
}

// --- Pop-up presenter -----------------------------------------------------------------------

void AdManager::GetPopUpFromResources() {
    for (const Engine::Template* popUp : Engine::Resources::LoadAll(kPopUpFolder)) {
        // Only pointers are stored; the templates themselves stay with Resources.
        popUpList.push_back(popUp);
    }
}

// A linear search by exact name; the first match wins, and null means no such template was loaded.
const Engine::Template* AdManager::FindPopUp(const std::string& popUpName) const {
    for (const Engine::Template* popUp : popUpList) {
        if (popUp->name() == popUpName) {
            return popUp;
        }
    }
    return nullptr;
}

void AdManager::OpenPopUp(const std::string& popUpName) {
    StartRoutine(IOpenPopUp(popUpName));
}

void AdManager::OpenPopUp(const std::string& popUpName, const std::string& adPos, float adHeight) {
    StartRoutine(IOpenPopUp(popUpName, adPos, adHeight));
}

// The name is taken by value because the routine can outlive the call that started it. OpenPopUp
// is often given a temporary string made from NameOf, and a reference to it could dangle after a
// suspension.
Engine::Routine AdManager::IOpenPopUp(std::string popUpName) {
    const Engine::Template* found = FindPopUp(popUpName);
    // An unknown name opens nothing and writes no log line; the routine just ends a frame later.
    if (found == nullptr) {
        co_await Engine::NextFrame();
        co_return;
    }
    Engine::GameObject* popUp = PlaceOnCanvas(*found);
    Engine::RectTransform* rect = popUp != nullptr ? RootRect(*popUp, popUpName) : nullptr;
    if (rect == nullptr) {
        co_return;
    }
    // Anchors on opposite corners with zero offsets stretch the pop-up over the whole canvas,
    // whatever its size.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetOffsetMax({0.0f, 0.0f});
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetLocalScale({1.0f, 1.0f, 0.0f});
    // The dimming is optional: a template without an Image on its root opens without the fade.
    if (auto* backdrop = popUp->GetComponent<Engine::Image>()) {
        Engine::Tween::Fade(*backdrop, kBackdropAlpha, kEntranceSeconds);
    }
    // The first child is treated as the panel that bounces in, so child order in the template
    // matters. The count is checked first because a template may have no children.
    if (popUp->transform().childCount() > 0) {
        if (auto* panel =
                popUp->transform().GetChild(0).gameObject().GetComponent<Engine::RectTransform>()) {
            Engine::Tween::Scale(*panel, 1.0f, kEntranceSeconds).SetEase(Engine::Ease::OutBounce);
        }
    }
}

// Lays the pop-up out as a strip across the full width of the canvas, adHeight units high, with no
// entrance animation.
Engine::Routine AdManager::IOpenPopUp(std::string popUpName, std::string adPosition,
                                      float adHeight) {
    const Engine::Template* found = FindPopUp(popUpName);
    if (found == nullptr) {
        co_await Engine::NextFrame();
        co_return;
    }
    Engine::GameObject* popUp = PlaceOnCanvas(*found);
    Engine::RectTransform* rect = popUp != nullptr ? RootRect(*popUp, popUpName) : nullptr;
    if (rect == nullptr) {
        co_return;
    }
    // Both anchors sit on the top edge, so the offsets alone set the height: for adHeight = 100
    // the strip runs from 100 below the edge up to it. The bottom case mirrors this, from 0 to 100
    // above the lower edge. Any other position text keeps the template's own anchors and offsets.
    if (adPosition == NameOf(CustomAdPosition::Top)) {
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        rect->SetOffsetMin({0.0f, -adHeight});
        rect->SetOffsetMax({0.0f, 0.0f});
    } else if (adPosition == NameOf(CustomAdPosition::Bottom)) {
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({1.0f, 0.0f});
        rect->SetOffsetMin({0.0f, 0.0f});
        rect->SetOffsetMax({0.0f, adHeight});
    }
    rect->SetPivot({0.5f, 0.5f});
    rect->SetLocalScale({1.0f, 1.0f, 0.0f});
}

// Searches by tag instead of keeping a pointer, so it removes however many fallback banners are
// found and does nothing when there are none.
void AdManager::HideCustomBanner() {
    for (Engine::GameObject* banner : Engine::GameObject::FindGameObjectsWithTag(kBannerTag)) {
        Engine::Destroy(*banner);
    }
}

namespace {
// A new runtime starts without the last run's ad manager (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun =
    Engine::RunStatics::Register([] { AdManager::Instance.Reset(); });
} // namespace
