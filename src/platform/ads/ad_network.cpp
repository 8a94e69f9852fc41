#include "platform/ads/ad_network.h"

#include "platform/ads/test_ad_network.h"
#include "platform/core/log.h"

#include <algorithm>
#include <map>
#include <type_traits>

namespace Engine::Ads {

namespace {
AdNetwork* s_installed = nullptr;
} // namespace

// Where results go between the network and the game: straight on, and to a recording when
// one listens; a replay drops the network's and gives the game the recorded ones. Shared by a
// network and its adverts.
class AdResults {
public:
    void Number(const std::shared_ptr<Advert>& advert) {
        std::erase_if(m_adverts, [](const auto& entry) { return entry.second.expired(); });
        advert->m_number = ++m_made;
        advert->m_results = m_self.lock();
        m_adverts[advert->m_number] = advert;
        if (m_frame) {
            // The recorded network held its adverts as long as it had results for them; this
            // one may let go sooner, so the replay holds them all.
            m_held.push_back(advert);
        }
    }

    void Live() {
        m_sink = nullptr;
        m_frame = nullptr;
        m_held.clear(); // they hold this: the replay's hold ends with it
    }
    void Record(std::function<void(const AdResult&)> sink) { m_sink = std::move(sink); }
    void Replay(std::function<const std::vector<AdResult>*()> frame) {
        m_frame = std::move(frame);
        if (!m_frame) {
            m_held.clear();
        }
    }

    // A result the network reports: false when the game must not see it.
    bool Pass(const AdResult& result) {
        if (m_frame) {
            return false;
        }
        if (m_sink) {
            m_sink(result);
        }
        return true;
    }

    bool IsLoaded(const Advert& advert, bool network) {
        const bool answer = m_frame ? Recorded(advert, network) : network;
        if (m_sink) {
            m_sink({.advert = advert.m_number,
                    .kind = advert.Kind(),
                    .what = AdResult::What::IsLoaded,
                    .loaded = answer});
        }
        return answer;
    }

    // A replay's results of this frame, once.
    void Deliver() {
        if (!m_frame) {
            return;
        }
        const std::vector<AdResult>* frame = Frame();
        for (size_t i = 0; frame != nullptr && i < frame->size(); ++i) {
            const AdResult result = (*frame)[i];
            if (result.what == AdResult::What::IsLoaded || m_taken[i]) {
                continue;
            }
            m_taken[i] = true;
            const auto found = m_adverts.find(result.advert);
            const std::shared_ptr<Advert> advert =
                found != m_adverts.end() ? found->second.lock() : nullptr;
            if (advert == nullptr || advert->Kind() != result.kind) {
                Diverged("the recording's advert " + std::to_string(result.advert) +
                         " is not there");
                continue;
            }
            if (m_sink) {
                m_sink(result);
            }
            advert->Raise(result);
        }
    }

    std::weak_ptr<AdResults> m_self;

private:
    bool Recorded(const Advert& advert, bool network) {
        const std::vector<AdResult>* frame = Frame();
        for (size_t i = 0; frame != nullptr && i < frame->size(); ++i) {
            const AdResult& result = (*frame)[i];
            if (result.what == AdResult::What::IsLoaded && result.advert == advert.m_number &&
                !m_taken[i]) {
                m_taken[i] = true;
                return result.loaded;
            }
        }
        Diverged("advert " + std::to_string(advert.m_number) +
                 " was asked whether it is loaded where the recording has no answer");
        return network;
    }

    // The frame the replay is in; a new one starts with nothing taken.
    const std::vector<AdResult>* Frame() {
        const std::vector<AdResult>* frame = m_frame();
        if (frame != m_current) {
            m_current = frame;
            m_taken.assign(frame != nullptr ? frame->size() : 0, false);
        }
        return frame;
    }

    void Diverged(const std::string& what) {
        if (!m_diverged) {
            m_diverged = true;
            Log::Error("Ads: " + what + "; the replay has left the recorded run");
        }
    }

    std::function<void(const AdResult&)> m_sink;
    std::function<const std::vector<AdResult>*()> m_frame;
    const std::vector<AdResult>* m_current = nullptr;
    std::vector<bool> m_taken; // the current frame's results already given to the game
    std::map<int, std::weak_ptr<Advert>> m_adverts;
    std::vector<std::shared_ptr<Advert>> m_held;
    int m_made = 0;
    bool m_diverged = false;
};

Advert::~Advert() = default;

bool Advert::IsLoaded() const {
    const bool network = NetworkIsLoaded();
    return m_results ? m_results->IsLoaded(*this, network) : network;
}

void Advert::Report(AdResult result) {
    result.advert = m_number;
    result.kind = m_kind;
    if (!m_results || m_results->Pass(result)) {
        Raise(result);
    }
}

namespace {

// Both full-screen kinds raise the same events; only rewarded adverts pay.
template <class Ad> void RaiseFullScreen(Ad& ad, const AdResult& result) {
    using What = AdResult::What;
    switch (result.what) {
    case What::Loaded:
        ad.OnAdLoaded.Raise(ad, EventArgs{});
        break;
    case What::FailedToLoad:
        ad.OnAdFailedToLoad.Raise(ad, AdErrorEventArgs{result.error});
        break;
    case What::Opening:
        ad.OnAdOpening.Raise(ad, EventArgs{});
        break;
    case What::FailedToShow:
        ad.OnAdFailedToShow.Raise(ad, AdErrorEventArgs{result.error});
        break;
    case What::EarnedReward:
        if constexpr (std::is_same_v<Ad, RewardedAd>) {
            ad.OnUserEarnedReward.Raise(ad, result.reward);
        }
        break;
    case What::Closed:
        ad.OnAdClosed.Raise(ad, EventArgs{});
        break;
    case What::IsLoaded:
        break;
    }
}

} // namespace

void InterstitialAd::Raise(const AdResult& result) {
    RaiseFullScreen(*this, result);
}

void RewardedAd::Raise(const AdResult& result) {
    RaiseFullScreen(*this, result);
}

void BannerView::Raise(const AdResult& result) {
    if (result.what == AdResult::What::Loaded) {
        OnAdLoaded.Raise(*this, EventArgs{});
    } else if (result.what == AdResult::What::FailedToLoad) {
        OnAdFailedToLoad.Raise(*this, AdErrorEventArgs{result.error});
    }
}

const char* NameOf(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return "Interstitial";
    case AdKind::Rewarded:
        return "Rewarded";
    case AdKind::Banner:
        return "Banner";
    }
    return "Advert";
}

AdNetwork::AdNetwork() : m_results(std::make_shared<AdResults>()) {
    m_results->m_self = m_results;
}

AdNetwork::~AdNetwork() {
    if (s_installed == this) {
        s_installed = nullptr;
    }
    m_results->Live(); // adverts that outlive the network answer for themselves
}

std::shared_ptr<InterstitialAd> AdNetwork::CreateInterstitial(const std::string& unitId) {
    std::shared_ptr<InterstitialAd> advert = NewInterstitial(unitId);
    m_results->Number(advert);
    return advert;
}

std::shared_ptr<RewardedAd> AdNetwork::CreateRewarded(const std::string& unitId) {
    std::shared_ptr<RewardedAd> advert = NewRewarded(unitId);
    m_results->Number(advert);
    return advert;
}

std::shared_ptr<BannerView> AdNetwork::CreateBanner(const std::string& unitId, AdSize size,
                                                    AdPosition position) {
    std::shared_ptr<BannerView> advert = NewBanner(unitId, size, position);
    m_results->Number(advert);
    return advert;
}

void AdNetwork::RecordResults(std::function<void(const AdResult&)> sink) {
    m_results->Record(std::move(sink));
}

void AdNetwork::ReplayResults(std::function<const std::vector<AdResult>*()> frame) {
    m_results->Replay(std::move(frame));
}

void AdNetwork::Post(std::function<void()> call) {
    m_posted.Post(std::move(call));
}

void AdNetwork::ReadInput(double unscaledTime) {
    Advance(unscaledTime);
    m_posted.Run(); // a handler that loads again waits for the next frame
    m_results->Deliver();
}

AdNetwork& Network() {
    if (s_installed != nullptr) {
        return *s_installed;
    }
    // Never registered as a system: its loads never end. Lives for the process on purpose,
    // since advert objects may be released after every other static.
    static TestAdNetwork* const standIn = [] {
        Log::Error("Ads: no ad network installed; adverts will not load");
        return new TestAdNetwork();
    }();
    return *standIn;
}

AdNetwork* Installed() {
    return s_installed;
}

AdNetwork* SetNetwork(AdNetwork* network) {
    AdNetwork* previous = s_installed;
    s_installed = network;
    return previous;
}

} // namespace Engine::Ads
