#pragma once
// The ad network SDK as the game sees it: interstitial adverts, rewarded adverts and banner views
// for ad unit identifiers. Create one through the installed network, subscribe to its events,
// load it with an empty request, ask whether it is loaded, show it; banners also hide.
//
// Every event reaches its handlers on the main thread, from the frame loop (the network's
// ReadInput), never inside the call that caused it: a network whose SDK calls back on its own
// threads hands the call over with Post. Handlers receive the sender and the event's details.
//
// The advert objects belong to the network: it keeps each one alive while it loads or shows, so
// a replaced object still delivers its events; one that nobody holds and that has nothing left
// to do is released.
//
// Every result (an event, or the answer to IsLoaded) passes through this base, so a recording
// can write each as it arrives and a replay can give the game the recorded ones instead.

#include "platform/ads/ad_result.h"
#include "platform/core/event.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine::Ads {

// A load request. The game asks for no targeting or other options.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return AdRequest(); }
    };
};

struct EventArgs {};

struct AdErrorEventArgs {
    AdError error;
};

// The full-width banner whose height the network picks for the device.
enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

class AdResults;

// What every advert object shares. A network hands each of its results to the game through
// Report, never by raising an event itself, so a recording sees them all and a replay can put
// the recorded ones in their place.
class Advert {
public:
    virtual ~Advert();
    const std::string& UnitId() const { return m_unitId; }
    AdKind Kind() const { return m_kind; }

    // The network's answer (in a replay, the recorded one). An interstitial or a rewarded
    // advert is loaded until it is shown; a banner stays loaded once it has loaded.
    bool IsLoaded() const;

protected:
    Advert(std::string unitId, AdKind kind) : m_unitId(std::move(unitId)), m_kind(kind) {}
    // The network's own answer to IsLoaded.
    virtual bool NetworkIsLoaded() const = 0;
    // Raises the event of `result` (its advert and kind are filled in here).
    void Report(AdResult result);

private:
    friend class AdNetwork;
    friend class AdResults;
    // The event `result` stands for, raised on this advert.
    virtual void Raise(const AdResult& result) = 0;

    std::string m_unitId;
    AdKind m_kind;
    int m_number = 0; // the run's n-th advert
    std::shared_ptr<AdResults> m_results;
};

class InterstitialAd : public Advert {
public:
    virtual void LoadAd(const AdRequest& request) = 0;
    // Full screen; fails (OnAdFailedToShow) when not loaded or another advert is on screen.
    virtual void Show() = 0;
    // Ends everything: no more events.
    virtual void Destroy() = 0;

    Event<InterstitialAd&, const EventArgs&> OnAdLoaded;
    Event<InterstitialAd&, const AdErrorEventArgs&> OnAdFailedToLoad;
    Event<InterstitialAd&, const EventArgs&> OnAdOpening;
    Event<InterstitialAd&, const AdErrorEventArgs&> OnAdFailedToShow;
    Event<InterstitialAd&, const EventArgs&> OnAdClosed;

protected:
    explicit InterstitialAd(std::string unitId) : Advert(std::move(unitId), AdKind::Interstitial) {}

private:
    void Raise(const AdResult& result) final;
};

class RewardedAd : public Advert {
public:
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    Event<RewardedAd&, const EventArgs&> OnAdLoaded;
    Event<RewardedAd&, const AdErrorEventArgs&> OnAdFailedToLoad;
    Event<RewardedAd&, const EventArgs&> OnAdOpening;
    Event<RewardedAd&, const AdErrorEventArgs&> OnAdFailedToShow;
    // Raised when the advert was watched to its end; before or after closed.
    Event<RewardedAd&, const Reward&> OnUserEarnedReward;
    Event<RewardedAd&, const EventArgs&> OnAdClosed;

protected:
    explicit RewardedAd(std::string unitId) : Advert(std::move(unitId), AdKind::Rewarded) {}

private:
    void Raise(const AdResult& result) final;
};

class BannerView : public Advert {
public:
    AdSize Size() const { return m_size; }
    AdPosition Position() const { return m_position; }

    // A banner shows itself once loaded, unless hidden.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;

    Event<BannerView&, const EventArgs&> OnAdLoaded;
    Event<BannerView&, const AdErrorEventArgs&> OnAdFailedToLoad;

protected:
    BannerView(std::string unitId, AdSize size, AdPosition position)
        : Advert(std::move(unitId), AdKind::Banner), m_size(size), m_position(position) {}

private:
    void Raise(const AdResult& result) final;

    AdSize m_size;
    AdPosition m_position;
};

// An ad network SDK. Register it with the runtime as a system (it moves on and delivers its
// events in ReadInput) and install it with SetNetwork.
class AdNetwork : public System {
public:
    AdNetwork();
    ~AdNetwork() override;

    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId);
    std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId);
    std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                             AdPosition position);

    // Recording: every result also goes to `sink` as the game receives it.
    void RecordResults(std::function<void(const AdResult&)> sink);
    // Replaying: the network's own results are dropped, and in each frame the game receives
    // those `frame` gives (the frame's recorded results; null when it has none) after the
    // network moved on; its IsLoaded answers come from them too. A result for an advert the
    // replay has not made is dropped with one error logged: the run left its recording.
    void ReplayResults(std::function<const std::vector<AdResult>*()> frame);

    // Hands a call to the main thread: it runs in the next ReadInput, in posting order. Safe
    // from any thread.
    void Post(std::function<void()> call);

    void ReadInput(double unscaledTime) final;

protected:
    virtual std::shared_ptr<InterstitialAd> NewInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> NewRewarded(const std::string& unitId) = 0;
    virtual std::shared_ptr<BannerView> NewBanner(const std::string& unitId, AdSize size,
                                                  AdPosition position) = 0;
    // Moves the network's own clocks; runs before the posted calls of the frame.
    virtual void Advance(double /*unscaledTime*/) {}

private:
    MainThreadQueue m_posted;
    std::shared_ptr<AdResults> m_results; // shared with the adverts, which may outlive it
};

// The installed network. Without one, a network that never finishes a load stands in (one
// error is logged), so adverts simply never appear.
AdNetwork& Network();
// The installed network, or nullptr when none is (asking logs nothing).
AdNetwork* Installed();
// Installs `network` (not owned; nullptr uninstalls). Returns the one it replaced.
AdNetwork* SetNetwork(AdNetwork* network);

} // namespace Engine::Ads
