/*
 * Plays an ad network inside the process, with results scripted by the caller. Adverts and network
 * meet in one shared Core: it holds the clock, the load timers, the one full-screen advert, the
 * visible banners and the log of calls. LoadAd takes its result at once and schedules a timer;
 * Advance moves the clock, fires due timers, then pays the reward and closes the advert when their
 * times have come. Load results and rewards are reported straight from Advance, while what Show
 * and closing cause is posted, so no event is raised inside the game's own call.
 */
#include "platform/ads/test_ad_network.h"

#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace Engine::Ads {

namespace {

// `error` reaches the game only when `succeeds` is false.
struct LoadResult {
    bool succeeds = true;
    std::string error;
};

// Error codes as networks report them: 0 internal, 1 invalid request, 3 no fill.
constexpr int kInvalidRequest = 1;
constexpr int kNoFill = 3;
constexpr int kInternal = 0;

// Idle is a new advert or one whose load failed; Used is one that was shown or met a queued show
// failure. LoadAd starts a load from Idle, Loaded and Used, and nothing leaves Destroyed.
enum class State { Idle, Loading, Loaded, Showing, Used, Destroyed };

} // namespace

// Owned by the network and held weakly by the adverts, so an advert that outlives the network
// finds no core and its LoadAd and Show do nothing.
struct TestAdNetwork::Core {
    TestAdNetwork* network = nullptr;
    Options options;
    // Latest time given to Advance; timers and `shownAt` are measured on this clock, so it stands
    // still between frames.
    double now = 0.0;

    // One result is spent per load started, oldest first; `defaultSucceeds` answers once the queue
    // is empty.
    std::map<AdKind, std::deque<LoadResult>> queuedLoads;
    std::map<AdKind, bool> defaultSucceeds{
        {AdKind::Interstitial, true}, {AdKind::Rewarded, true}, {AdKind::Banner, true}};
    std::map<AdKind, std::deque<std::string>> queuedShowFailures;

    struct Timer {
        double due = 0.0;
        std::function<void()> fire;
    };
    std::vector<Timer> timers; // in scheduling order; equal due times fire in that order

    struct Showing {
        AdKind kind = AdKind::Interstitial;
        std::string unitId;
        double shownAt = 0.0;
        bool earned = false;
        // The 1.0 stands when no runtime existed as the advert opened, so closing under a later
        // runtime sets normal speed.
        float savedTimeScale = 1.0f;
        // Holds the advert while it is on screen, even if the game has dropped it; released when
        // the showing ends.
        std::shared_ptr<void> keepAlive;
        std::function<void()> onReward;
        std::function<void()> onClosed;
    };
    std::optional<Showing> showing;

    std::vector<std::shared_ptr<BannerView>> visibleBanners; // held while on screen
    std::vector<std::string> calls;
    std::function<void(bool)> music;

    // Writes entries such as "LoadAd Rewarded unit1": operation, kind and unit id, parted by
    // single spaces.
    void Record(const char* operation, AdKind kind, const std::string& unitId) {
        calls.push_back(std::string(operation) + " " + NameOf(kind) + " " + unitId);
    }

    LoadResult TakeLoad(AdKind kind, const std::string& unitId) {
        std::deque<LoadResult>& queue = queuedLoads[kind];
        LoadResult result;
        if (!queue.empty()) {
            result = std::move(queue.front());
            queue.pop_front();
        } else {
            result.succeeds = defaultSucceeds[kind];
            result.error = "No fill";
        }
        // An empty unit id fails whatever was scripted, and a queued result is spent all the same.
        if (unitId.empty()) {
            result = {false, "Invalid request: empty ad unit id"};
        }
        return result;
    }

    // Empty means the show may go ahead. Show asks only for a loaded advert on a free screen, so
    // its other refusals use up nothing from the queue.
    std::optional<std::string> TakeShowFailure(AdKind kind) {
        std::deque<std::string>& queue = queuedShowFailures[kind];
        if (queue.empty()) {
            return std::nullopt;
        }
        std::string error = std::move(queue.front());
        queue.pop_front();
        return error;
    }

    // Never fires inside the call that schedules it: even with 0 seconds it waits for the next
    // Advance. At `now` 10, a delay of 2 is due at 12, and a negative delay counts as 0.
    void After(double seconds, std::function<void()> fire) {
        timers.push_back({now + std::max(0.0, seconds), std::move(fire)});
    }

    // Needs `showing` to be empty, which Show checks first; otherwise the saved time scale would
    // be the 0 set by the earlier advert and the game would stay frozen.
    void BeginFullScreen(Showing show) {
        if (Runtime::Exists()) {
            show.savedTimeScale = Time::timeScale();
            Time::SetTimeScale(0.0f);
        }
        show.shownAt = now;
        showing = std::move(show);
        if (music) {
            music(true);
        }
    }

    bool EndFullScreen() {
        if (!showing) {
            return false;
        }
        // Moved out and cleared before any callback runs, so the music handler already sees a free
        // screen. The local also keeps the advert alive until `onClosed` returns.
        Showing ended = std::move(*showing);
        showing.reset();
        if (Runtime::Exists()) {
            Time::SetTimeScale(ended.savedTimeScale);
        }
        if (music) {
            music(false);
        }
        ended.onClosed();
        return true;
    }

    void ShowBanner(const std::shared_ptr<BannerView>& banner) {
        // Loading again or a repeated Show reaches here for a banner already visible; it must stay
        // listed once, in its old place.
        if (std::find(visibleBanners.begin(), visibleBanners.end(), banner) ==
            visibleBanners.end()) {
            visibleBanners.push_back(banner);
        }
    }
    void HideBanner(const BannerView* banner) {
        std::erase_if(visibleBanners,
                      [banner](const auto& shown) { return shown.get() == banner; });
    }
};

namespace {

using Core = TestAdNetwork::Core;

// Interstitial and rewarded adverts share everything but the reward.
template <class Interface, AdKind Kind>
class TestFullScreenAd final
    : public Interface,
      public std::enable_shared_from_this<TestFullScreenAd<Interface, Kind>> {
public:
    TestFullScreenAd(const std::string& unitId, std::weak_ptr<Core> core)
        : Interface(unitId), m_core(std::move(core)) {}

    void LoadAd(const AdRequest& /*request*/) override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (!core || m_state == State::Destroyed) {
            return;
        }
        // Recorded before the state is looked at, so a request that starts no load still counts as
        // a call; calls on a destroyed advert are not recorded.
        core->Record("LoadAd", Kind, this->UnitId());
        if (m_state == State::Loading || m_state == State::Showing) {
            return; // one load at a time; the one in flight answers
        }
        m_state = State::Loading;
        // The result is fixed now, not when the load ends, so anything queued after this call is
        // for a later load.
        const LoadResult result = core->TakeLoad(Kind, this->UnitId());
        // The timer owns the advert until the load ends, so one the game has let go still reports.
        auto self = this->shared_from_this();
        core->After(core->options.loadSeconds, [self, result] { self->FinishLoad(result); });
    }

    bool NetworkIsLoaded() const override { return m_state == State::Loaded; }

    void Show() override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (!core || m_state == State::Destroyed) {
            return;
        }
        core->Record("Show", Kind, this->UnitId());
        auto self = this->shared_from_this();
        std::optional<std::string> failure;
        if (m_state != State::Loaded) {
            failure = "Ad is not loaded";
        } else if (core->showing) {
            failure = "Another advert is on screen";
        } else {
            failure = core->TakeShowFailure(Kind);
            // A queued failure uses the advert up and it must be loaded again; the two refusals
            // above leave its state as it was.
            if (failure) {
                m_state = State::Used;
            }
        }
        if (failure) {
            // Posted so that the handler runs from the frame loop and not inside Show. The state
            // is tested again when the call runs, since the advert may have been destroyed in
            // between.
            core->network->Post([self, error = *failure] {
                if (self->m_state != State::Destroyed) {
                    self->Report(
                        {.what = AdResult::What::FailedToShow, .error = {kInternal, error}});
                }
            });
            return;
        }
        m_state = State::Showing;
        Core::Showing show;
        show.kind = Kind;
        show.unitId = this->UnitId();
        show.keepAlive = self;
        if constexpr (Kind == AdKind::Rewarded) {
            show.onReward = [self] {
                if (self->m_state != State::Destroyed) {
                    self->Report({.what = AdResult::What::EarnedReward, .reward = {"reward", 1.0}});
                }
            };
        }
        // This callback is stored in the core itself; a strong pointer here would make the core
        // own itself and never be freed.
        std::weak_ptr<Core> weakCore = core;
        show.onClosed = [self, weakCore] {
            // Destroy marks the advert before it ends the showing, so that mark has to survive
            // here; turning it into Used would let the advert load and report again.
            self->m_state = self->m_state == State::Destroyed ? State::Destroyed : State::Used;
            if (const auto alive = weakCore.lock()) {
                alive->network->Post([self] {
                    if (self->m_state != State::Destroyed) {
                        self->Report({.what = AdResult::What::Closed});
                    }
                });
            }
        };
        core->BeginFullScreen(std::move(show));
        core->network->Post([self] {
            if (self->m_state != State::Destroyed) {
                self->Report({.what = AdResult::What::Opening});
            }
        });
    }

    void Destroy() override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (m_state == State::Destroyed) {
            return;
        }
        const bool onScreen = m_state == State::Showing;
        // Set before the screen is given back, so that the Closed call posted by `onClosed` finds
        // the advert destroyed and raises nothing.
        m_state = State::Destroyed;
        if (core) {
            core->Record("Destroy", Kind, this->UnitId());
            if (onScreen) {
                core->EndFullScreen(); // gives the screen, time scale and music back
            }
        }
    }

private:
    // Runs from a timer within Advance, already in the frame loop, so it reports directly. The
    // state changes first, so a handler can show the advert, or load again after a failure, at
    // once.
    void FinishLoad(const LoadResult& result) {
        if (m_state != State::Loading) {
            return; // destroyed meanwhile
        }
        if (result.succeeds) {
            m_state = State::Loaded;
            this->Report({.what = AdResult::What::Loaded});
        } else {
            m_state = State::Idle;
            this->Report(
                {.what = AdResult::What::FailedToLoad,
                 .error = {this->UnitId().empty() ? kInvalidRequest : kNoFill, result.error}});
        }
    }

    std::weak_ptr<Core> m_core;
    State m_state = State::Idle;
};

// Unlike the full-screen kinds it keeps separate flags, since a banner can be loaded, loading
// again and hidden at the same time.
class TestBanner final : public BannerView, public std::enable_shared_from_this<TestBanner> {
public:
    TestBanner(const std::string& unitId, AdSize size, AdPosition position,
               std::weak_ptr<Core> core)
        : BannerView(unitId, size, position), m_core(std::move(core)) {}

    void LoadAd(const AdRequest& /*request*/) override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (!core || m_destroyed) {
            return;
        }
        core->Record("LoadAd", AdKind::Banner, UnitId());
        if (m_loading) {
            return;
        }
        m_loading = true;
        const LoadResult result = core->TakeLoad(AdKind::Banner, UnitId());
        auto self = shared_from_this();
        core->After(core->options.loadSeconds, [self, result] { self->FinishLoad(result); });
    }

    bool NetworkIsLoaded() const override { return m_loaded; }

    void Show() override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (!core || m_destroyed) {
            return;
        }
        core->Record("Show", AdKind::Banner, UnitId());
        // Before the load has finished this only clears the flag, and FinishLoad then puts the
        // banner on screen; Hide works the same way in reverse.
        m_hidden = false;
        if (m_loaded) {
            core->ShowBanner(shared_from_this());
        }
    }

    void Hide() override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (!core || m_destroyed) {
            return;
        }
        core->Record("Hide", AdKind::Banner, UnitId());
        m_hidden = true;
        core->HideBanner(this);
    }

    void Destroy() override {
        const std::shared_ptr<Core> core = m_core.lock();
        if (m_destroyed) {
            return;
        }
        m_destroyed = true;
        if (core) {
            core->Record("Destroy", AdKind::Banner, UnitId());
            core->HideBanner(this);
        }
    }

private:
    void FinishLoad(const LoadResult& result) {
        m_loading = false;
        const std::shared_ptr<Core> core = m_core.lock();
        if (m_destroyed || !core) {
            return;
        }
        // A failed reload leaves `m_loaded` and the visible list alone, so a banner loaded earlier
        // stays up.
        if (result.succeeds) {
            m_loaded = true;
            if (!m_hidden) {
                core->ShowBanner(shared_from_this());
            }
            Report({.what = AdResult::What::Loaded});
        } else {
            Report({.what = AdResult::What::FailedToLoad,
                    .error = {UnitId().empty() ? kInvalidRequest : kNoFill, result.error}});
        }
    }

    std::weak_ptr<Core> m_core;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_hidden = false;
    bool m_destroyed = false;
};

// Refuses NaN, infinities and negative times with a logged error; 0 is accepted.
double Checked(double seconds, double fallback, const char* what) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        Log::Error(std::string("TestAdNetwork: ") + what + " is not a time; using the default");
        return fallback;
    }
    return seconds;
}

} // namespace

TestAdNetwork::TestAdNetwork() : TestAdNetwork(Options{}) {}

TestAdNetwork::TestAdNetwork(Options options) : m_core(std::make_shared<Core>()) {
    const Options defaults;
    options.loadSeconds = Checked(options.loadSeconds, defaults.loadSeconds, "load time");
    options.rewardSeconds = Checked(options.rewardSeconds, defaults.rewardSeconds, "reward time");
    // Negative values pass on purpose: Advance closes adverts by itself only when this is 0 or
    // more.
    if (!std::isfinite(options.autoCloseSeconds)) {
        options.autoCloseSeconds = defaults.autoCloseSeconds;
    }
    m_core->network = this;
    m_core->options = options;
}

// Has to happen here, while the core and the base class's queue still exist, because `onClosed`
// posts to that queue.
TestAdNetwork::~TestAdNetwork() {
    // An advert still on screen gives the time scale and the music back.
    m_core->EndFullScreen();
}

std::shared_ptr<InterstitialAd> TestAdNetwork::NewInterstitial(const std::string& unitId) {
    m_core->Record("Create", AdKind::Interstitial, unitId);
    return std::make_shared<TestFullScreenAd<InterstitialAd, AdKind::Interstitial>>(unitId, m_core);
}

std::shared_ptr<RewardedAd> TestAdNetwork::NewRewarded(const std::string& unitId) {
    m_core->Record("Create", AdKind::Rewarded, unitId);
    return std::make_shared<TestFullScreenAd<RewardedAd, AdKind::Rewarded>>(unitId, m_core);
}

std::shared_ptr<BannerView> TestAdNetwork::NewBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) {
    m_core->Record("Create", AdKind::Banner, unitId);
    return std::make_shared<TestBanner>(unitId, size, position, m_core);
}

// Call it before the LoadAd it is meant for.
void TestAdNetwork::QueueLoadResult(AdKind kind, bool succeeds, std::string error) {
    m_core->queuedLoads[kind].push_back({succeeds, std::move(error)});
}

void TestAdNetwork::SetDefaultLoadResult(AdKind kind, bool succeeds) {
    m_core->defaultSucceeds[kind] = succeeds;
}

void TestAdNetwork::QueueShowFailure(AdKind kind, std::string error) {
    m_core->queuedShowFailures[kind].push_back(std::move(error));
}

// False when nothing is on screen. A rewarded advert closed before its reward time pays nothing,
// as the reward is only looked for while it is showing.
bool TestAdNetwork::CloseFullScreen() {
    return m_core->EndFullScreen();
}

std::optional<TestAdNetwork::FullScreenState> TestAdNetwork::FullScreen() const {
    if (!m_core->showing) {
        return std::nullopt;
    }
    const Core::Showing& show = *m_core->showing;
    FullScreenState state;
    state.kind = show.kind;
    state.unitId = show.unitId;
    state.secondsShown = m_core->now - show.shownAt;
    state.rewardEarned = show.earned;
    // With a reward time of 5 and 2 seconds shown, 3 are left; for other kinds and once earned the
    // field keeps its default.
    if (show.kind == AdKind::Rewarded && !show.earned) {
        state.rewardSecondsLeft = std::max(0.0, m_core->options.rewardSeconds - state.secondsShown);
    }
    return state;
}

std::vector<TestAdNetwork::BannerState> TestAdNetwork::VisibleBanners() const {
    std::vector<BannerState> shown;
    for (const auto& banner : m_core->visibleBanners) {
        shown.push_back({banner->UnitId(), banner->Position()});
    }
    return shown;
}

// Scales the width to 360 units and picks the height in those units. A 1080 by 1920 screen has
// density 3 and is 640 units high, which gives 50 units or 150 pixels; at 1080 by 2400 it is 800
// units, so 90 units or 270 pixels. Zero, negative or NaN sizes give 0.
float TestAdNetwork::BannerHeight(float screenWidth, float screenHeight) {
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f)) {
        return 0.0f;
    }
    const float density = screenWidth / 360.0f;
    const float heightUnits = screenHeight / density;
    const float units = heightUnits <= 400.0f ? 32.0f : heightUnits <= 720.0f ? 50.0f : 90.0f;
    return units * density;
}

// The live list, not a copy: later calls append to it, and ClearCalls empties it.
const std::vector<std::string>& TestAdNetwork::Calls() const {
    return m_core->calls;
}

// Counts exact matches of the whole entry, unit id included.
int TestAdNetwork::CountCalls(const std::string& call) const {
    return static_cast<int>(std::count(m_core->calls.begin(), m_core->calls.end(), call));
}

void TestAdNetwork::ClearCalls() {
    m_core->calls.clear();
}

// Called with true as a full-screen advert opens and false as it ends; an empty function turns
// this off.
void TestAdNetwork::SetMusicPauseHandler(std::function<void(bool paused)> handler) {
    m_core->music = std::move(handler);
}

const TestAdNetwork::Options& TestAdNetwork::options() const {
    return m_core->options;
}

void TestAdNetwork::Advance(double unscaledTime) {
    Core& core = *m_core;
    // A time earlier than the last one is ignored, so seconds shown never shrink.
    core.now = std::max(core.now, unscaledTime);

    // Due timers leave the list before they fire, so a handler that loads again schedules
    // into a list nobody is walking.
    std::vector<Core::Timer> due;
    // Waiting timers go to the front and due ones to the back, both in scheduling order: at 4,
    // timers due at 3, 4 and 5 leave the last waiting and fire the first two in turn.
    auto split =
        std::stable_partition(core.timers.begin(), core.timers.end(),
                              [&](const Core::Timer& timer) { return timer.due > core.now; });
    std::move(split, core.timers.end(), std::back_inserter(due));
    core.timers.erase(split, core.timers.end());
    for (Core::Timer& timer : due) {
        timer.fire();
    }

    if (core.showing && core.showing->kind == AdKind::Rewarded && !core.showing->earned &&
        core.now - core.showing->shownAt >= core.options.rewardSeconds) {
        // Marked before the handler runs, so the reward is paid once and FullScreen already tells
        // it as earned.
        core.showing->earned = true;
        auto pay = core.showing->onReward; // the handler may close the advert
        pay();
    }
    // Tested afresh, since the reward handler may have closed the advert. Coming after the reward,
    // it lets an advert whose reward and close fall due in the same frame still pay.
    if (core.showing && core.options.autoCloseSeconds >= 0.0 &&
        core.now - core.showing->shownAt >= core.options.autoCloseSeconds) {
        core.EndFullScreen();
    }
}

} // namespace Engine::Ads
