#pragma once
// The scheme of an address, read one way wherever an address comes in: the web requests, the
// system's browser and the advert configuration's own links all decide by it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

// The lower-case scheme, per RFC 3986 ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) before the
// first ":"; "" when the address has none (a relative address, or a first ":" after a "/").
std::string SchemeOf(std::string_view address);

// "" when the address's scheme is one of `allowed` (lower case); otherwise why not: "address
// has no scheme" or "scheme \"x\" is not allowed".
std::string CheckScheme(std::string_view address, std::initializer_list<std::string_view> allowed);

} // namespace Engine
