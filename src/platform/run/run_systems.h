#pragma once
// The engine's systems of one run, registered with the runtime in the one order the frame calls
// them (within a phase, the earlier runs first):
//
//   physics     PhysicsStep, AfterPhysicsStep, SafePoint: bodies freed before the renderer's
//   input       ReadInput: publishes the frame's touches before anything reads them
//   UI          ReadInput: turns the same frame's touches into clicks
//   web         ReadInput: requests move on before the frame's behaviours look at them
//   audio clock ReadInput
//   adverts     ReadInput: the built-in test network's loads, shows and rewards
//   push        ReadInput
//   tweens      LateFrame: after every behaviour moved, before drawing
//   renderer    LateFrame, Render: last, it draws what the frame did (the UI as its overlay)
//
// The app has every part; a test names the parts it needs, and may add or remove parts later:
// the order stays the same whatever was added when. The adverts and push parts are installed as
// the game's network and service while they exist.

#include "platform/ads/test_ad_network.h"
#include "platform/input/input_source.h"

#include <memory>

namespace Engine {

class GlContext;
class PhysicsWorld;
class Renderer;
class Runtime;
class TweenSystem;
class UiSystem;
class AudioClock;
class System;
namespace Push {
class DesktopPushService;
}

class RunSystems {
public:
    enum Part : unsigned {
        kPhysics = 1u << 0,
        kInput = 1u << 1,
        kUi = 1u << 2,
        kHttp = 1u << 3,
        kAudioClock = 1u << 4,
        kAds = 1u << 5,
        kPush = 1u << 6,
        kTweens = 1u << 7,
        kRenderer = 1u << 8,
        kAll = (1u << 9) - 1,
    };

    // What to make: the parts, and what the input, advert and renderer parts are made with.
    struct Options {
        unsigned parts = kAll;
        // The renderer draws into it; none: it culls and chooses levels of detail only.
        GlContext* context = nullptr;
        // The input part's source; none: a silent one.
        std::unique_ptr<InputSource> input;
        Ads::TestAdNetwork::Options ads;
    };

    explicit RunSystems(Runtime& runtime, Options options);
    // Unloads every scene first (scene objects go before the systems they use), then the parts
    // leave in the reverse order.
    ~RunSystems();
    RunSystems(const RunSystems&) = delete;
    RunSystems& operator=(const RunSystems&) = delete;

    // Adds the parts of `options` not yet there.
    RunSystems& Add(Options options);
    // Removes those parts and destroys them.
    RunSystems& Remove(unsigned parts);
    bool Has(Part part) const;

    // The parts; only those that are there.
    PhysicsWorld& physics();
    InputSource& input();
    UiSystem& ui();
    AudioClock& audioClock();
    Ads::TestAdNetwork& ads();
    Push::DesktopPushService& push();
    TweenSystem& tweens();
    Renderer& renderer();

private:
    struct Parts;

    void Register();
    void Unregister();

    Runtime& m_runtime;
    std::unique_ptr<Parts> m_parts;
};

} // namespace Engine
