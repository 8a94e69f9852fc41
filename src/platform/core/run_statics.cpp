#include "platform/core/run_statics.h"

#include <vector>

namespace Engine::RunStatics {

namespace {
// Made on first use: registrations run during static initialisation, in any order.
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
} // namespace

bool Register(void (*reset)()) {
    Resets().push_back(reset);
    return true;
}

void ResetAll() {
    for (void (*reset)() : Resets()) {
        reset();
    }
}

} // namespace Engine::RunStatics
