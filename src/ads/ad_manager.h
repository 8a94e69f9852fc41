#pragma once
// Decides when adverts appear and shows them: network banners, interstitials and rewarded
// adverts with the unit identifiers of the remote configuration, the game's own in-house adverts
// when a network one is not ready, interstitial pacing (a counter and a cool-down on scaled
// time), and the continuation after every interstitial request (exit or settings pop-up, or a
// restart of the level, by the click flags of GlobalVariables).
//
// It also presents every pop-up of the game: templates registered under "PopUps/" open by name,
// full screen with an entrance animation or as a strip along the top or bottom edge.
//
// One per process: the first instance survives scene loads, a later one destroys its own object
// when created. It sits in the splash scene beside the APIManager.

#include "ads/api_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {
struct Template;
}

class AdManager : public Engine::Behaviour {
public:
    enum class gameState { mainMenu = 0, playMenu = 1, exitMenu = 2 };
    // The template names; callers pass NameOf(value) as the pop-up name.
    enum class PopUpType {
        BannerAdPopUp = 0,
        InterstitialAdPopUp = 1,
        AvailableOnStorePopUp = 2,
        BackPopUp = 3,
        SettingPopUp = 4,
    };
    // Edge of a strip pop-up; callers pass NameOf(value), "Top" or "Bottom".
    enum class CustomAdPosition { Top = 0, Bottom = 1 };
    static const char* NameOf(PopUpType type);
    static const char* NameOf(CustomAdPosition position);

    static inline Engine::Ref<AdManager> Instance;

    bool isAdAbleToShow = true;                // false while the interstitial cool-down runs
    gameState GameState = gameState::mainMenu; // declared; nothing reads or writes it
    Engine::Ref<APIManager> apiManager;        // APIManager::Instance, taken before the first frame
    // The most recently created advert of each kind. Earlier ones belong to the network, which
    // keeps them while they load or show, so they still deliver their events.
    std::shared_ptr<Engine::Ads::InterstitialAd> networkInterstitial;
    std::shared_ptr<Engine::Ads::BannerView> networkBannerView;
    std::shared_ptr<Engine::Ads::RewardedAd> networkRewardedAd;
    int retryNetworkInterstitialCount = 0; // load failures since the last closed interstitial
    int retryNetworkRewardCount = 0;       // load failures since the last closed rewarded advert
    int adShowCounter = 2;                 // automatic reloads allowed after load failures
    // Every template of "PopUps/", in the registry's order; filled before the first frame.
    std::vector<const Engine::Template*> popUpList;
    int adcounter = 10; // interstitial requests passed over since the last that went through

    // Called by other parts at fixed moments (menus, level, fader, shop, test panel).
    void ShowBanner();
    void HideBanner();
    void RequestInterstitial();
    // Asks for an interstitial at a pause point; always ends in OnAdCloseEvents, at once or
    // after the advert.
    void ShowInterstitial();
    void ShowRewardedVideo();
    // Handler of APIManager::OnAdDataSet.
    void RequestAds();
    // Starts the cool-down routine; no code of the game calls it.
    void AdAvailabilitySetter();
    // The continuation after each ShowInterstitial: time scale back to 1, then the exit or
    // settings pop-up or a reload of the active scene, by the first click flag set.
    void OnAdCloseEvents();
    void RequestRewardedVideoNetwork();

    // The pop-up presenter. Both forms open the pop-up in the frame of the call when its
    // template exists; an unknown name opens nothing, after one frame.
    void OpenPopUp(const std::string& popUpName);
    void OpenPopUp(const std::string& popUpName, const std::string& adPos, float adHeight);
    // Destroys every active object tagged "BannerAdPopUp".
    void HideCustomBanner();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void RequestInterstitialNetwork();
    void ShowInterstitialNetwork();
    void ShowBannerNetwork();
    void HideBannerNetwork();
    void ShowRewardedVideoNetwork();

    void HandleOnAdClosed(Engine::Ads::InterstitialAd& sender, const Engine::Ads::EventArgs& args);
    void HandleOnAdFailedToLoad(Engine::Ads::InterstitialAd& sender,
                                const Engine::Ads::AdErrorEventArgs& args);
    void HandleOnAdFailedToShow(Engine::Ads::InterstitialAd& sender,
                                const Engine::Ads::AdErrorEventArgs& args);
    void NetworkBannerView_OnAdFailedToLoad(Engine::Ads::BannerView& sender,
                                            const Engine::Ads::AdErrorEventArgs& args);
    void HandleRewardedAdLoaded(Engine::Ads::RewardedAd& sender,
                                const Engine::Ads::EventArgs& args);
    void HandleRewardedAdFailedToLoad(Engine::Ads::RewardedAd& sender,
                                      const Engine::Ads::AdErrorEventArgs& args);
    void HandleRewardedAdOpening(Engine::Ads::RewardedAd& sender,
                                 const Engine::Ads::EventArgs& args);
    void HandleRewardedAdFailedToShow(Engine::Ads::RewardedAd& sender,
                                      const Engine::Ads::AdErrorEventArgs& args);
    void HandleUserEarnedReward(Engine::Ads::RewardedAd& sender, const Engine::Ads::Reward& reward);
    void HandleRewardedAdClosed(Engine::Ads::RewardedAd& sender,
                                const Engine::Ads::EventArgs& args);

    void OnFailed(const std::string& str);
    Engine::Routine AdAvailabilityTimer();

    void GetPopUpFromResources();
    Engine::Routine IOpenPopUp(std::string popUpName);
    Engine::Routine IOpenPopUp(std::string popUpName, std::string adPosition, float adHeight);
    const Engine::Template* FindPopUp(const std::string& popUpName) const;

    // True when a configuration has been applied. Otherwise starts a fetch, as every guarded
    // operation does before giving up.
    bool GuardConfiguration();
    void FetchConfiguration();
    bool AdsOn() const;
    // The desktop's test adverts: drawn on screen, and the music paused while one is full
    // screen.
    void ConnectTestNetwork();

    bool m_duplicate = false;
    bool m_subscribed = false;
};
