#include "platform/core/address.h"

#include <algorithm>
#include <cctype>

namespace Engine {

std::string SchemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    // The colon tests run first, so address[0] is read only when the text is not empty.
    if (colon == std::string_view::npos || colon == 0 ||
        std::isalpha(static_cast<unsigned char>(address[0])) == 0) {
        return {};
    }
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        // A slash fails here, so "a/b:c" has no scheme.
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

std::string CheckScheme(std::string_view address, std::initializer_list<std::string_view> allowed) {
    const std::string scheme = SchemeOf(address);
    if (scheme.empty()) {
        return "address has no scheme";
    }
    if (std::find(allowed.begin(), allowed.end(), scheme) == allowed.end()) {
        return "scheme \"" + scheme + "\" is not allowed";
    }
    return {};
}

} // namespace Engine
