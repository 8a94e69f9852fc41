/*
 * Owns the parts of one run and keeps the runtime's list of systems in step with them. Adding and
 * removing share one cycle: take every system out of the runtime, create or destroy the chosen
 * parts, then put the whole set back in frame order. The advert and push parts are also installed
 * globally while they live, and the UI is attached to the renderer whenever both exist.
 */
#include "platform/run/run_systems.h"

#include "platform/ads/ad_network.h"
#include "platform/audio/audio_clock.h"
#include "platform/core/runtime.h"
#include "platform/core/system.h"
#include "platform/input/input_source.h"
#include "platform/net/http.h"
#include "platform/physics/physics_world.h"
#include "platform/push/push_service.h"
#include "platform/render/renderer.h"
#include "platform/ui/tween.h"
#include "platform/ui/ui_system.h"

#include <cassert>
#include <optional>
#include <utility>

namespace Engine {

namespace {

// Gives the free polling function a place in the frame order, as the runtime only calls systems.
class HttpPoller final : public System {
public:
    void ReadInput(double) override { Http::Poll(); }
};

// A part asked for by a caller that did not add it is the caller's fault.
template <class T> T& Present(std::optional<T>& part) {
    assert(part);
    return *part;
}

} // namespace

// Declared in the order the parts are made; they go in the reverse.
struct RunSystems::Parts {
    std::unique_ptr<InputSource> input;
    std::optional<UiSystem> ui;
    std::optional<HttpPoller> http;
    std::optional<AudioClock> audioClock;
    std::optional<Ads::TestAdNetwork> ads;
    std::optional<Push::DesktopPushService> push;
    std::optional<TweenSystem> tweens;
    std::optional<PhysicsWorld> physics;
    std::optional<Renderer> renderer;

    // The frame order (see the header).
    std::vector<System*> InOrder() {
        // This order is not the order of the members: physics is made late but runs first, and the
        // optional parts that are absent are skipped.
        std::vector<System*> order;
        auto add = [&order](System* system) {
            if (system != nullptr) {
                order.push_back(system);
            }
        };
        add(physics ? &*physics : nullptr);
        add(input.get());
        add(ui ? &*ui : nullptr);
        add(http ? &*http : nullptr);
        add(audioClock ? &*audioClock : nullptr);
        add(ads ? &*ads : nullptr);
        add(push ? &*push : nullptr);
        add(tweens ? &*tweens : nullptr);
        add(renderer ? &*renderer : nullptr);
        return order;
    }
    // The pointers handed to the runtime by the last registration; they point into the parts
    // above, so they must be withdrawn before a part is destroyed.
    std::vector<System*> registered;
};

RunSystems::RunSystems(Runtime& runtime, Options options)
    : m_runtime(runtime), m_parts(std::make_unique<Parts>()) {
    Add(std::move(options));
}

RunSystems::~RunSystems() {
    m_runtime.Shutdown();
    Remove(kAll);
}

RunSystems& RunSystems::Add(Options options) {
    const unsigned parts = options.parts;
    // Everything comes out first so that a new part can land in the middle: adding the UI to input
    // and renderer registers input, UI, renderer.
    Unregister();
    Parts& p = *m_parts;
    // A part that already exists is kept as it is, and the options given for it are ignored, here
    // a new input source.
    if ((parts & kInput) != 0 && !p.input) {
        p.input = options.input ? std::move(options.input) : InputSource::Silent();
    }
    if ((parts & kUi) != 0 && !p.ui) {
        p.ui.emplace();
    }
    if ((parts & kHttp) != 0 && !p.http) {
        p.http.emplace();
    }
    if ((parts & kAudioClock) != 0 && !p.audioClock) {
        p.audioClock.emplace();
    }
    if ((parts & kAds) != 0 && !p.ads) {
        // The installed pointer stays good until the part is reset, because the parts live on the
        // heap and are not moved.
        Ads::SetNetwork(&p.ads.emplace(options.ads));
    }
    if ((parts & kPush) != 0 && !p.push) {
        Push::SetService(&p.push.emplace());
    }
    if ((parts & kTweens) != 0 && !p.tweens) {
        p.tweens.emplace();
    }
    if ((parts & kPhysics) != 0 && !p.physics) {
        p.physics.emplace();
    }
    if ((parts & kRenderer) != 0 && !p.renderer) {
        p.renderer.emplace(options.context);
    }
    Register();
    return *this;
}

RunSystems& RunSystems::Remove(unsigned parts) {
    Unregister();
    Parts& p = *m_parts;
    if ((parts & kRenderer) != 0) {
        p.renderer.reset();
    }
    if ((parts & kPhysics) != 0) {
        p.physics.reset();
    }
    if ((parts & kTweens) != 0) {
        p.tweens.reset();
    }
    // The global service is cleared only if this run has the part, and before the part is
    // destroyed, so no pointer to a dead object stays installed.
    if ((parts & kPush) != 0 && p.push) {
        Push::SetService(nullptr);
        p.push.reset();
    }
    if ((parts & kAds) != 0 && p.ads) {
        Ads::SetNetwork(nullptr);
        p.ads.reset();
    }
    if ((parts & kAudioClock) != 0) {
        p.audioClock.reset();
    }
    if ((parts & kHttp) != 0) {
        p.http.reset();
    }
    if ((parts & kUi) != 0) {
        p.ui.reset();
    }
    if ((parts & kInput) != 0) {
        p.input.reset();
    }
    Register();
    return *this;
}

void RunSystems::Register() {
    Parts& p = *m_parts;
    p.registered = p.InOrder();
    for (System* system : p.registered) {
        m_runtime.AddSystem(*system);
    }
    // The overlay link needs both parts, and unregistering tests the same condition before either
    // can go, so the link is undone exactly when it was made.
    if (p.renderer && p.ui) {
        p.renderer->AddOverlay(*p.ui);
    }
}

void RunSystems::Unregister() {
    Parts& p = *m_parts;
    if (p.renderer && p.ui) {
        p.renderer->RemoveOverlay(*p.ui);
    }
    // In the constructor's first call the list is empty, so nothing happens here.
    for (auto it = p.registered.rbegin(); it != p.registered.rend(); ++it) {
        m_runtime.RemoveSystem(**it);
    }
    p.registered.clear();
}

bool RunSystems::Has(Part part) const {
    const Parts& p = *m_parts;
    switch (part) {
    case kPhysics:
        return p.physics.has_value();
    case kInput:
        return p.input != nullptr;
    case kUi:
        return p.ui.has_value();
    case kHttp:
        return p.http.has_value();
    case kAudioClock:
        return p.audioClock.has_value();
    case kAds:
        return p.ads.has_value();
    case kPush:
        return p.push.has_value();
    case kTweens:
        return p.tweens.has_value();
    case kRenderer:
        return p.renderer.has_value();
    // Asks about one part at a time: the combined value answers false even when every part is
    // there.
    case kAll:
        break;
    }
    return false;
}

PhysicsWorld& RunSystems::physics() {
    return Present(m_parts->physics);
}
InputSource& RunSystems::input() {
    assert(m_parts->input);
    return *m_parts->input;
}
UiSystem& RunSystems::ui() {
    return Present(m_parts->ui);
}
AudioClock& RunSystems::audioClock() {
    return Present(m_parts->audioClock);
}
Ads::TestAdNetwork& RunSystems::ads() {
    return Present(m_parts->ads);
}
Push::DesktopPushService& RunSystems::push() {
    return Present(m_parts->push);
}
TweenSystem& RunSystems::tweens() {
    return Present(m_parts->tweens);
}
Renderer& RunSystems::renderer() {
    return Present(m_parts->renderer);
}

} // namespace Engine
