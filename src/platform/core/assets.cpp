/*
 * Works out the asset folder once, on the first Root call, and builds file paths on it; later
 * changes to the environment variable have no effect.
 */
#include "platform/core/assets.h"

#include <cstdlib>

namespace Engine::Assets {

const std::string& Root() {
    static const std::string root = [] {
        const char* fromEnvironment = std::getenv("BRIMVALE_ASSETS");
        std::string path = fromEnvironment != nullptr && *fromEnvironment != '\0'
                               ? std::string(fromEnvironment)
                               : std::string(BRIMVALE_ASSETS_DIR);
        // Path adds its own slash, so "/data/" becomes "/data".
        if (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        return path;
    }();
    return root;
}

std::string Path(const std::string& relative) {
    return Root() + "/" + relative;
}

} // namespace Engine::Assets
