#include "platform/ads/ad_network.h"

#include "platform/ads/test_ad_network.h"
#include "platform/core/log.h"

namespace Engine::Ads {

namespace {
AdNetwork* s_installed = nullptr;
} // namespace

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

AdNetwork::~AdNetwork() {
    if (s_installed == this) {
        s_installed = nullptr;
    }
}

void AdNetwork::Post(std::function<void()> call) {
    m_posted.Post(std::move(call));
}

void AdNetwork::ReadInput(double unscaledTime) {
    Advance(unscaledTime);
    m_posted.Run(); // a handler that loads again waits for the next frame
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
