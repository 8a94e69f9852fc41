#pragma once
// Counters that game code publishes for `--stats`; the app prints them at exit.

#include <map>
#include <string>
#include <string_view>

namespace Engine::Stats {

void Set(std::string_view name, double value);
void SetText(std::string_view name, std::string_view value);
void Add(std::string_view name, double amount);
double Get(std::string_view name, double fallback = 0.0);
void Clear();

// Name -> JSON-ready value text, sorted by name.
std::map<std::string, std::string> Snapshot();

} // namespace Engine::Stats
