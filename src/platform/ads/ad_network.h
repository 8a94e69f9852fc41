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

struct AdError {
    int code = 0;
    std::string message;
};

struct AdErrorEventArgs {
    AdError error;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

enum class AdKind { Interstitial, Rewarded, Banner };
const char* NameOf(AdKind kind);

// The full-width banner whose height the network picks for the device.
enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    const std::string& UnitId() const { return m_unitId; }

    virtual void LoadAd(const AdRequest& request) = 0;
    // Loaded and not yet shown: an interstitial shows once.
    virtual bool IsLoaded() const = 0;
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
    explicit InterstitialAd(std::string unitId) : m_unitId(std::move(unitId)) {}

private:
    std::string m_unitId;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    const std::string& UnitId() const { return m_unitId; }

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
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
    explicit RewardedAd(std::string unitId) : m_unitId(std::move(unitId)) {}

private:
    std::string m_unitId;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    const std::string& UnitId() const { return m_unitId; }
    AdSize Size() const { return m_size; }
    AdPosition Position() const { return m_position; }

    // A banner shows itself once loaded, unless hidden.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;

    Event<BannerView&, const EventArgs&> OnAdLoaded;
    Event<BannerView&, const AdErrorEventArgs&> OnAdFailedToLoad;

protected:
    BannerView(std::string unitId, AdSize size, AdPosition position)
        : m_unitId(std::move(unitId)), m_size(size), m_position(position) {}

private:
    std::string m_unitId;
    AdSize m_size;
    AdPosition m_position;
};

// An ad network SDK. Register it with the runtime as a system (it moves on and delivers its
// events in ReadInput) and install it with SetNetwork.
class AdNetwork : public System {
public:
    ~AdNetwork() override;

    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId) = 0;
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) = 0;

    // Hands a call to the main thread: it runs in the next ReadInput, in posting order. Safe
    // from any thread.
    void Post(std::function<void()> call);

    void ReadInput(double unscaledTime) final;

protected:
    // Moves the network's own clocks; runs before the posted calls of the frame.
    virtual void Advance(double /*unscaledTime*/) {}

private:
    MainThreadQueue m_posted;
};

// The installed network. Without one, a network that never finishes a load stands in (one
// error is logged), so adverts simply never appear.
AdNetwork& Network();
// The installed network, or nullptr when none is (asking logs nothing).
AdNetwork* Installed();
// Installs `network` (not owned; nullptr uninstalls). Returns the one it replaced.
AdNetwork* SetNetwork(AdNetwork* network);

} // namespace Engine::Ads
