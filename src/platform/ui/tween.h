#pragma once
// Tweens: a graphic's alpha or a rect transform's scale moved to a target over seconds of scaled
// game time (a time scale of 0 holds them). The tween system advances them in the frame's late
// step, after every behaviour's update; a tween started during a frame takes its first step in
// the next frame, so its duration counts from the frame after the call, like a timed wait.
// A tween whose target is destroyed ends quietly: no error, no completion callback.

#include "platform/core/system.h"

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace Engine {

class Component;
class Graphic;
class RectTransform;

enum class Ease {
    Linear,
    InQuad,
    OutQuad, // the default: fast start, gentle arrival
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    InBounce,
    OutBounce, // reaches the target early, rebounds below it a few times, never past it
    InOutBounce,
};

namespace Easing {
// Eased fraction for `t` in 0..1 (clamped). Penner's curves.
float Evaluate(Ease ease, float t);
} // namespace Easing

// A handle to one running tween; it outlives its tween safely.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : m_id(id) {}

    TweenHandle& SetEase(Ease ease);
    // Runs once when the tween reaches its end (or is killed with completion).
    TweenHandle& OnComplete(std::function<void()> callback);
    bool IsActive() const;
    std::uint64_t id() const { return m_id; }

private:
    std::uint64_t m_id = 0;
};

class Tween {
public:
    Tween() = delete;

    // The start value is read now; durations below 0 count as 0 (the end value lands at the
    // next step). Without a running tween system: an error in the log and an empty handle.
    static TweenHandle Fade(Graphic& target, float endAlpha, float seconds);
    static TweenHandle Scale(RectTransform& target, const glm::vec3& endScale, float seconds);
    static TweenHandle Scale(RectTransform& target, float endScale, float seconds);

    // Stops the tween where it is, or jumps to its end and runs its completion.
    static void Kill(const TweenHandle& tween, bool complete = false);
    // Every tween on this target; returns how many stopped.
    static int Kill(const Component& target, bool complete = false);
    static bool IsTweening(const Component& target);
    static int ActiveCount();
};

class TweenSystem final : public System {
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The most recently made system that still exists.
    static TweenSystem* Current();

    void LateFrame(float deltaTime) override;

    // Moves every tween by `seconds`, as a frame's late step does (tests and tools).
    void Advance(float seconds);

private:
    friend class Tween;
    friend class TweenHandle;
    struct Running;

    void Step(float seconds, bool skipFresh);
    Running* Find(std::uint64_t id);
    TweenHandle Start(std::unique_ptr<Running> tween);
    bool Finish(Running& tween, bool complete);

    std::vector<std::unique_ptr<Running>> m_tweens;
    std::uint64_t m_lastId = 0;
    static std::vector<TweenSystem*> s_live;
};

} // namespace Engine
