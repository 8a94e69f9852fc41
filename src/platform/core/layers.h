#pragma once
// The game's named layers, and masks of them for physics queries.

#include <initializer_list>
#include <string_view>

namespace Engine::Layers {

inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int UI = 5;
inline constexpr int Plane = 8; // the play plane; black holes ray-test it

// -1 for an unknown name.
int NameToLayer(std::string_view name);
int GetMask(std::initializer_list<std::string_view> names);
inline constexpr int AllLayers = ~0;

} // namespace Engine::Layers
