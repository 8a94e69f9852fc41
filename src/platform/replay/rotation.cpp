/*
 * Keeps a fixed number of recordings in a folder by renaming them, with age zero as the plain
 * name.
 */
#include "platform/replay/rotation.h"

#include <filesystem>
#include <system_error>

namespace Engine::Replay {

namespace {

std::filesystem::path Kept(const std::filesystem::path& folder, int age) {
    return folder /
           (age == 0 ? std::string("last.replay") : "last-" + std::to_string(age) + ".replay");
}

} // namespace

std::string RotateRecordings(const std::string& folder, int keep) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        return "";
    }
    std::filesystem::remove(Kept(folder, keep - 1), error);
    // Goes from oldest to newest so no rename overwrites a recording still to be shifted; a
    // missing one merely sets the ignored error.
    for (int age = keep - 2; age >= 0; --age) {
        std::filesystem::rename(Kept(folder, age), Kept(folder, age + 1), error);
    }
    return Kept(folder, 0).string();
}

} // namespace Engine::Replay
