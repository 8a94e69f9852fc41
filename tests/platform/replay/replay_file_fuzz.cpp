// libFuzzer target: any bytes as a recording. The reader must not crash nor trip a sanitizer;
// what it refuses comes with a reason, and what it accepts (also as far as a cut-short one goes)
// writes out and reads back the same.
//   replay_file_fuzz -max_total_time=30 <corpus folder>

#include "platform/replay/replay_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(std::string_view text, bool cutShort) {
    const Engine::Replay::ReadResult read = Engine::Replay::Read(text, "fuzz", cutShort);
    if (!read.recording) {
        if (read.error.empty()) {
            std::abort(); // a refusal without a reason
        }
        for (const char c : read.error) {
            if (static_cast<unsigned char>(c) < 0x20) {
                std::abort(); // the file's bytes would reach the terminal raw
            }
        }
        return;
    }
    const std::string written = Engine::Replay::Format(*read.recording);
    const Engine::Replay::ReadResult again = Engine::Replay::Read(written, "fuzz");
    if (!again.recording || !again.warning.empty() ||
        Engine::Replay::Format(*again.recording) != written) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, false);
    Check(text, true); // as far as a cut-short one goes
    return 0;
}
