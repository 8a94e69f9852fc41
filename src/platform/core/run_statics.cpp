#include "platform/core/run_statics.h"

#include <utility>
#include <vector>

namespace Engine::RunStatics {

namespace {
// Made on first use: registrations run during static initialisation, in any order.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
} // namespace

bool Register(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
    return true;
}

void ResetAll() {
    for (const std::function<void()>& reset : Resets()) {
        reset();
    }
}

} // namespace Engine::RunStatics
