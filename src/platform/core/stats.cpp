/*
 * Keeps named values, each a number or a text, in one process-wide map and renders them as JSON
 * value text. Set and SetText overwrite whatever the name held, Add goes through Get and Set, and
 * Snapshot formats the entries by kind. There is no locking, so concurrent calls need outside
 * synchronisation.
 */
#include "platform/core/stats.h"

#include <cmath>
#include <cstdio>

namespace Engine::Stats {
namespace {
struct Value {
    double number = 0.0;
    std::string text;
    bool isText = false;
};

// Built on first use, so values can be published during static initialisation; the transparent
// comparator lets Get search without building a string.
std::map<std::string, Value, std::less<>>& Registry() {
    static std::map<std::string, Value, std::less<>> registry;
    return registry;
}

std::string QuoteJson(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
} // namespace

void Set(std::string_view name, double value) {
    Value& v = Registry()[std::string(name)];
    v.number = value;
    v.isText = false;
}

void SetText(std::string_view name, std::string_view value) {
    Value& v = Registry()[std::string(name)];
    v.text = value;
    v.isText = true;
}

// A missing or text entry counts as 0, so adding 2 to it leaves the number 2.
void Add(std::string_view name, double amount) {
    Set(name, Get(name) + amount);
}

double Get(std::string_view name, double fallback) {
    auto it = Registry().find(name);
    return it == Registry().end() || it->second.isText ? fallback : it->second.number;
}

void Clear() {
    Registry().clear();
}

std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : Registry()) {
        if (value.isText) {
            out[name] = QuoteJson(value.text);
        } else if (!std::isfinite(value.number)) {
            out[name] = "null"; // JSON has no infinities
        } else {
            char buffer[64];
            // %.17g keeps doubles exact; integers print without a fraction.
            std::snprintf(buffer, sizeof buffer, "%.17g", value.number);
            out[name] = buffer;
        }
    }
    return out;
}

} // namespace Engine::Stats
