/*
 * Text becomes a JSON tree in Parse, and the other functions look values up in it and convert
 * them. Member and Element return pointers into that tree, or null when a step fails, and they
 * accept null themselves, so calls can be nested. The tree has to outlive those pointers and stay
 * unchanged while they are used. Text, FlagEquals and Integer end such a chain with a plain C++
 * value.
 */
#include "platform/json/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Engine::Json {

namespace {

// Depth of the deepest array or object, counted over the raw text with strings skipped, so a
// hostile document is refused before a tree is built. Stops early once past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not close the
            // string: in ["\"["] the second bracket is still text and the depth stays 1.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            if (depth > deepest) {
                deepest = depth;
                if (deepest > limit) {
                    return deepest;
                }
            }
            break;
        case ']':
        case '}':
            // A stray closer is the parser's to reject; never let it hide later depth.
            depth = depth > 0 ? depth - 1 : 0;
            break;
        default:
            break;
        }
    }
    return deepest;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Strips blanks and one leading plus, which from_chars does not accept. The number must then fill
// the whole rest, so " +2.5 " gives 2.5 while "12px" gives nothing.
std::optional<double> DecimalNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt; // "+-5"
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt; // also "inf", "nan" and out-of-range exponents
    }
    return value;
}

int Truncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double whole = std::trunc(value);
    // The range is tested on the double because casting one outside the int range is undefined in
    // C++. For example, 3e9 returns 2147483647.
    if (whole <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (whole >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(whole);
}

} // namespace

std::optional<Value> Parse(std::string_view text, std::string* error) {
    // On success `error` is not written, so text from an earlier failure stays in it.
    auto fail = [error](std::string reason) -> std::optional<Value> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    // A depth of 256 passes; at 257 the count stops and the text is refused.
    if (NestingDepth(text, kMaxDepth) > kMaxDepth) {
        return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // No exceptions: a rejected text comes back as the discarded value.
    Value parsed = Value::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) {
        return fail(text.empty() ? "empty text" : "not a JSON document");
    }
    return parsed;
}

const Value* Member(const Value* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    // Uses find because operator[] on a const object requires the key to exist.
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

const Value* Element(const Value* array, std::int64_t index) {
    // The index is proven in range here, since operator[] on a const array does no check of its
    // own.
    if (array == nullptr || !array->is_array() || index < 0 ||
        static_cast<std::uint64_t>(index) >= array->size()) {
        return nullptr;
    }
    return &(*array)[static_cast<std::size_t>(index)];
}

std::optional<std::string> Text(const Value* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // A string is returned as its content; dump would add quotes and escapes.
    if (value->is_string()) {
        return value->get_ref<const std::string&>();
    }
    if (value->is_number() || value->is_boolean()) {
        // Replaced, not thrown: a number never holds bad UTF-8, but the write must not throw.
        return value->dump(-1, ' ', false, Value::error_handler_t::replace);
    }
    return std::nullopt;
}

bool FlagEquals(const Value* value, std::string_view expected) {
    return value != nullptr && value->is_string() &&
           value->get_ref<const std::string&>() == expected;
}

int Integer(const Value* value) {
    if (value == nullptr) {
        return 0;
    }
    // Going through double costs no precision that matters: it holds every 32-bit int exactly, and
    // larger values stop at the int limits.
    if (value->is_number()) {
        return Truncated(value->get<double>());
    }
    if (value->is_string()) {
        const std::optional<double> number = DecimalNumber(value->get_ref<const std::string&>());
        return number ? Truncated(*number) : 0;
    }
    return 0;
}

} // namespace Engine::Json
