#pragma once
// Reading JSON documents from outside (the advert configuration): a parse that refuses instead of
// failing loudly, and the few conversions the game applies to the values it reads. A value that
// is not there is carried as a null pointer, so a chain of lookups through missing members and
// short arrays never throws and never needs a test at every step.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Json {

using Value = nlohmann::json;

// Deepest nesting of arrays and objects a document may have. Far above anything a configuration
// needs, far below what could strain the stack in copies and writes of the tree.
inline constexpr int kMaxDepth = 256;

// The parsed document, or nothing when the text is not one JSON value (an empty text, a bare
// word, trailing garbage, invalid UTF-8) or nests deeper than kMaxDepth. Never throws. `error`,
// when given, receives the reason on failure.
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

// Member `key` of an object; nullptr when `object` is absent, not an object, or has no such key.
const Value* Member(const Value* object, std::string_view key);
// Element `index` of an array; nullptr when `array` is absent, not an array, or too short.
const Value* Element(const Value* array, std::int64_t index);

// The value's text: a string's content, or the written form of a number or boolean ("30000",
// "2.9", "true"). Nothing for an absent value, null, an object or an array.
std::optional<std::string> Text(const Value* value);

// True only for a JSON string exactly equal to `expected` (case-sensitive); the boolean true,
// a number or an absent value give false.
bool FlagEquals(const Value* value, std::string_view expected);

// A JSON number, or a string holding a decimal number (surrounding blanks allowed, exponent
// allowed), read as a double and truncated toward zero. Absent, null, other kinds, unparsable or
// non-finite values give 0; values beyond the int range stop at its ends.
int Integer(const Value* value);

} // namespace Engine::Json
