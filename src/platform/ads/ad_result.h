#pragma once
// What an ad network tells the game about its adverts, as plain values: the events' details and
// one record per result, so a recording can write the results down as they arrive and a replay
// can hand the recorded ones to the game instead of the network's.

#include <string>

namespace Engine::Ads {

enum class AdKind { Interstitial, Rewarded, Banner };
const char* NameOf(AdKind kind);

struct AdError {
    int code = 0;
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

// One result: an event the network raised, or its answer when the game asked IsLoaded.
struct AdResult {
    enum class What { Loaded, FailedToLoad, Opening, FailedToShow, EarnedReward, Closed, IsLoaded };

    int advert = 0; // which advert object: the run's n-th made, from 1
    AdKind kind = AdKind::Interstitial;
    What what = What::Loaded;
    AdError error;       // FailedToLoad, FailedToShow
    Reward reward;       // EarnedReward
    bool loaded = false; // IsLoaded
};

// Whether an advert of `kind` can report `what` (banners only load; only rewarded ones pay).
constexpr bool CanReport(AdKind kind, AdResult::What what) {
    using What = AdResult::What;
    switch (kind) {
    case AdKind::Banner:
        return what == What::Loaded || what == What::FailedToLoad || what == What::IsLoaded;
    case AdKind::Interstitial:
        return what != What::EarnedReward;
    case AdKind::Rewarded:
        return true;
    }
    return false;
}

} // namespace Engine::Ads
