/*
 * Runs timed changes of alpha and scale. Tween::Fade and Tween::Scale read the start value, wrap
 * the interpolation in a closure and hand it to the current TweenSystem, whose Step advances the
 * elapsed time, eases the fraction and calls the closure. Handles hold just an id and look the
 * tween up again when used. Finish marks a tween done, but the entry stays in m_tweens until Step
 * sweeps the list, so lookups and counts skip done entries.
 */
#include "platform/ui/tween.h"

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace Engine {

namespace Easing {

namespace {
// Four parabolas of the same steepness: the first climbs to 1 at t = 1/2.75, then three arcs dip
// to 0.75, 0.9375 and 0.984375 and return to 1. Shifting t centres each arc on its lowest point;
// at t = 0.5 the second gives about 0.016 + 0.75 = 0.766.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
} // namespace

float Evaluate(Ease ease, float t) {
    // A fraction that is not finite becomes 1, so it lands on the end value instead of spreading
    // NaN into the target.
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        const float u = t - 1.0f;
        return u * u * u + 1.0f;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) {
            return 4.0f * t * t * t;
        }
        const float u = 2.0f * t - 2.0f;
        return 0.5f * u * u * u + 1.0f;
    }
    case Ease::OutBack: {
        constexpr float s = 1.70158f;
        const float u = t - 1.0f;
        // Starts at 0 and ends at 1 but overshoots to about 1.1 near t = 0.58, so an eased value
        // can pass the target.
        return u * u * ((s + 1.0f) * u + s) + 1.0f;
    }
    case Ease::InBounce:
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                        : OutBounce(2.0f * t - 1.0f) * 0.5f + 0.5f;
    }
    return t;
}

} // namespace Easing

// One tween in flight. `apply` holds a raw pointer to the target, so `life` has to be checked for
// destruction before it is called; `target` serves just for identity comparison.
struct TweenSystem::Running {
    std::uint64_t id = 0;
    std::shared_ptr<Life> life; // the target's
    const Component* target = nullptr;
    std::function<void(float eased)> apply;
    float duration = 0.0f;
    float elapsed = 0.0f;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    std::int64_t startFrame = -1; // no step in the frame that started it
    bool done = false;
};

// Systems in order of construction. The last one is current, and erasing by value lets an older
// one take over again when a newer one goes.
std::vector<TweenSystem*> TweenSystem::s_live;

TweenSystem::TweenSystem() {
    s_live.push_back(this);
}

TweenSystem::~TweenSystem() {
    std::erase(s_live, this);
}

TweenSystem* TweenSystem::Current() {
    return s_live.empty() ? nullptr : s_live.back();
}

void TweenSystem::LateFrame(float deltaTime) {
    Step(deltaTime, true);
}

void TweenSystem::Advance(float seconds) {
    Step(seconds, false);
}

void TweenSystem::Step(float seconds, bool skipFresh) {
    // Start stamps -1 when there is no runtime, and -2 never equals that, so such tweens move on
    // the very next step.
    const std::int64_t frame = Runtime::Exists() ? Time::frameCount() : -2;
    seconds = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    // Tweens started by an apply or a completion join the list; they wait for the next step.
    const size_t count = m_tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // Tweens are held by pointer, so this reference stays valid if a callback makes m_tweens
        // grow and reallocate.
        Running& tween = *m_tweens[i];
        if (tween.done) {
            continue;
        }
        if (tween.life->destroyed) {
            tween.done = true;
            continue;
        }
        if (skipFresh && tween.startFrame == frame) {
            continue;
        }
        tween.elapsed += seconds;
        // A duration of 0 ends here on its first step, so the division below never has a zero
        // divisor.
        if (tween.elapsed >= tween.duration) {
            Finish(tween, true);
        } else {
            tween.apply(Easing::Evaluate(tween.ease, tween.elapsed / tween.duration));
        }
    }
    std::erase_if(m_tweens, [](const auto& tween) { return tween->done; });
}

// Ids start at 1, so the 0 of an empty handle finds nothing.
TweenSystem::Running* TweenSystem::Find(std::uint64_t id) {
    for (const auto& tween : m_tweens) {
        if (tween->id == id && !tween->done) {
            return tween.get();
        }
    }
    return nullptr;
}

TweenHandle TweenSystem::Start(std::unique_ptr<Running> tween) {
    tween->id = ++m_lastId;
    tween->startFrame = Runtime::Exists() ? Time::frameCount() : -1;
    const TweenHandle handle(tween->id);
    m_tweens.push_back(std::move(tween));
    return handle;
}

bool TweenSystem::Finish(Running& tween, bool complete) {
    if (tween.done) {
        return false;
    }
    // Set before the callbacks run, so a Kill from inside them finds nothing to finish and the
    // completion cannot run twice.
    tween.done = true;
    if (complete && !tween.life->destroyed) {
        tween.apply(Easing::Evaluate(tween.ease, 1.0f));
        if (tween.onComplete) {
            auto callback = std::move(tween.onComplete);
            callback();
        }
    }
    return true;
}

// Does nothing once the tween is done. The fraction is recomputed from elapsed time at the next
// step, so a change midway can make the value jump.
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenSystem* system = TweenSystem::Current()) {
        if (auto* tween = system->Find(m_id)) {
            tween->ease = ease;
        }
    }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (TweenSystem* system = TweenSystem::Current()) {
        if (auto* tween = system->Find(m_id)) {
            tween->onComplete = std::move(callback);
        }
    }
    return *this;
}

bool TweenHandle::IsActive() const {
    TweenSystem* system = TweenSystem::Current();
    auto* tween = system ? system->Find(m_id) : nullptr;
    return tween != nullptr && !tween->life->destroyed;
}

namespace {
TweenSystem* RunningSystem() {
    TweenSystem* system = TweenSystem::Current();
    if (system == nullptr) {
        Log::Error("No tween system is running; the tween is dropped");
    }
    return system;
}

float Duration(float seconds) {
    return std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}
} // namespace

TweenHandle Tween::Fade(Graphic& target, float endAlpha, float seconds) {
    TweenSystem* system = RunningSystem();
    if (system == nullptr) {
        return {};
    }
    auto tween = std::make_unique<TweenSystem::Running>();
    tween->life = target.LifeRecord();
    tween->target = &target;
    tween->duration = Duration(seconds);
    const float from = target.alpha();
    Graphic* graphic = &target;
    // Both ends are captured, so every step works from the same two values: alpha 1 to 0.2 gives
    // 0.6 at eased 0.5. Nothing here stops an earlier fade on the same graphic; both run, and the
    // later in the list writes last.
    tween->apply = [graphic, from, endAlpha](float eased) {
        graphic->SetAlpha(from + (endAlpha - from) * eased);
    };
    return system->Start(std::move(tween));
}

TweenHandle Tween::Scale(RectTransform& target, const glm::vec3& endScale, float seconds) {
    TweenSystem* system = RunningSystem();
    if (system == nullptr) {
        return {};
    }
    auto tween = std::make_unique<TweenSystem::Running>();
    tween->life = target.LifeRecord();
    tween->target = &target;
    tween->duration = Duration(seconds);
    const glm::vec3 from = target.localScale();
    RectTransform* rect = &target;
    tween->apply = [rect, from, endScale](float eased) {
        rect->SetLocalScale(from + (endScale - from) * eased);
    };
    return system->Start(std::move(tween));
}

TweenHandle Tween::Scale(RectTransform& target, float endScale, float seconds) {
    return Scale(target, glm::vec3(endScale), seconds);
}

void Tween::Kill(const TweenHandle& tween, bool complete) {
    if (TweenSystem* system = TweenSystem::Current()) {
        if (auto* running = system->Find(tween.id())) {
            system->Finish(*running, complete);
        }
    }
}

int Tween::Kill(const Component& target, bool complete) {
    TweenSystem* system = TweenSystem::Current();
    if (system == nullptr) {
        return 0;
    }
    int stopped = 0;
    // Completions may start tweens; walk by index so the list can grow under us.
    for (size_t i = 0; i < system->m_tweens.size(); ++i) {
        TweenSystem::Running& running = *system->m_tweens[i];
        if (running.target == &target && system->Finish(running, complete)) {
            ++stopped;
        }
    }
    return stopped;
}

bool Tween::IsTweening(const Component& target) {
    TweenSystem* system = TweenSystem::Current();
    if (system == nullptr) {
        return false;
    }
    return std::any_of(system->m_tweens.begin(), system->m_tweens.end(), [&](const auto& tween) {
        return tween->target == &target && !tween->done && !tween->life->destroyed;
    });
}

int Tween::ActiveCount() {
    TweenSystem* system = TweenSystem::Current();
    if (system == nullptr) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(system->m_tweens.begin(), system->m_tweens.end(),
                      [](const auto& tween) { return !tween->done && !tween->life->destroyed; }));
}

} // namespace Engine
