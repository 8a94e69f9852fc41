// libFuzzer target: any bytes as a touch script. Whatever the file holds, reading it must not
// crash or trip a sanitizer, every error line must be printable, the events kept must be ones
// the game can play, and playing them must give frames the touch rule allows. Run with a seed
// corpus of the game's own scripts:
//   touch_script_fuzz -max_total_time=30 <corpus folder>

#include "platform/core/log.h"
#include "platform/input/touch_script.h"
#include "platform/input/touch_tracker.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool Finite(glm::vec2 position) {
    return std::isfinite(position.x) && std::isfinite(position.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::Log::Capture quiet;
    Engine::TouchScript script = Engine::TouchScript::Parse(text, "fuzz.touches");
    for (const Engine::Log::Entry& entry : quiet.Entries()) {
        for (const char c : entry.text) {
            Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
    }

    // Kept events are in time order, finite, and fit their finger's life.
    std::set<int> down;
    double last = 0.0;
    for (const Engine::TouchScriptEvent& event : script.Events()) {
        Require(std::isfinite(event.seconds) && event.seconds >= last);
        Require(event.fingerId >= 0 && Finite(event.position) && event.line >= 1);
        last = event.seconds;
        const bool wasDown = down.count(event.fingerId) > 0;
        if (event.phase == Engine::TouchPhase::Began) {
            Require(!wasDown);
            down.insert(event.fingerId);
        } else {
            Require(wasDown);
            if (event.phase == Engine::TouchPhase::Ended ||
                event.phase == Engine::TouchPhase::Canceled) {
                down.erase(event.fingerId);
            }
        }
    }

    // Played one frame per event time: never two records of one finger in a frame.
    Engine::TouchTracker tracker;
    auto frame = [&tracker] {
        std::set<int> seen;
        const auto touches = tracker.EndFrame();
        for (const Engine::Touch& touch : touches) {
            Require(seen.insert(touch.fingerId).second && Finite(touch.position));
        }
        return touches;
    };
    for (const Engine::TouchScriptEvent& event : script.Events()) {
        script.FeedUntil(event.seconds, tracker); // nothing new for events of a time already fed
        frame();
    }
    Require(script.Finished());
    // Once every end has been shown, exactly the fingers still down remain, holding still.
    frame();
    frame();
    const auto held = frame();
    Require(held.size() == down.size());
    for (const Engine::Touch& touch : held) {
        Require(down.count(touch.fingerId) > 0 && touch.phase == Engine::TouchPhase::Stationary);
    }
    return 0;
}
