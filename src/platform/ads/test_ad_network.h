#pragma once
// The built-in test ad network, used on desktop and in tests. Its adverts are the network's own
// test adverts:
//   - every load ends after `loadSeconds` of real (unscaled) time, so loads go on while the game
//     is paused or a full-screen advert holds the time scale at 0;
//   - an interstitial shows full screen until its close button is pressed (CloseFullScreen);
//   - a rewarded advert shows a countdown of `rewardSeconds` of real time and pays out
//     (OnUserEarnedReward) when it reaches zero; closed earlier, it pays nothing;
//   - a loaded banner shows itself as a full-width strip (BannerHeight) at its edge.
// While a full-screen advert is on screen the time scale is 0 and the music is paused (through
// the handler given to SetMusicPauseHandler); both come back when it closes.
//
// Drawing is not done here: a view reads FullScreen() and VisibleBanners() every frame, draws
// them, and calls CloseFullScreen() when the close button is tapped. Tests script the outcome
// of loads and shows and press close themselves.

#include "platform/ads/ad_network.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Ads {

class TestAdNetwork : public AdNetwork {
public:
    struct Options {
        double loadSeconds = 1.0;   // a test advert's fill comes back about this fast
        double rewardSeconds = 5.0; // short enough to try by hand, long enough to close early
        // Closes a full-screen advert by itself after this long on screen (headless runs with
        // nobody to press close); negative: only the close button closes it.
        double autoCloseSeconds = -1.0;
    };

    struct FullScreenState {
        AdKind kind = AdKind::Interstitial;
        std::string unitId;
        double secondsShown = 0.0;
        double rewardSecondsLeft = 0.0; // rewarded adverts: the countdown, 0 once earned
        bool rewardEarned = false;
    };

    struct BannerState {
        std::string unitId;
        AdPosition position = AdPosition::Bottom;
    };

    TestAdNetwork();
    explicit TestAdNetwork(Options options);
    ~TestAdNetwork() override;
    TestAdNetwork(const TestAdNetwork&) = delete;
    TestAdNetwork& operator=(const TestAdNetwork&) = delete;

    // Scripting. The next load of that kind ends as queued (in call order of LoadAd); with
    // nothing queued, loads of the kind end as SetDefaultLoadResult says (at first: success).
    // An empty unit identifier always fails, as a real network refuses it.
    void QueueLoadResult(AdKind kind, bool succeeds, std::string error = "No fill");
    void SetDefaultLoadResult(AdKind kind, bool succeeds);
    // The next Show of that kind fails with OnAdFailedToShow.
    void QueueShowFailure(AdKind kind, std::string error = "Show failed");

    // The close button of the advert on screen. False when none is on screen.
    bool CloseFullScreen();
    std::optional<FullScreenState> FullScreen() const;
    std::vector<BannerState> VisibleBanners() const;

    // The smart banner's height in pixels for a screen of this size: 32, 50 or 90 density-
    // independent units by the screen's height in them (up to 400, up to 720, above), with a
    // phone's 360 units across the width.
    static float BannerHeight(float screenWidth, float screenHeight);

    // The called SDK operations in order, as "<operation> <kind> <unit>" ("LoadAd Rewarded r1").
    const std::vector<std::string>& Calls() const;
    int CountCalls(const std::string& call) const;
    void ClearCalls();

    // Receives true when a full-screen advert takes the screen, false when it leaves.
    void SetMusicPauseHandler(std::function<void(bool paused)> handler);

    const Options& options() const;

    struct Core; // shared with the advert objects, which outlive no network

protected:
    std::shared_ptr<InterstitialAd> NewInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> NewRewarded(const std::string& unitId) override;
    std::shared_ptr<BannerView> NewBanner(const std::string& unitId, AdSize size,
                                          AdPosition position) override;
    void Advance(double unscaledTime) override;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace Engine::Ads
