/*
 * Looks layer names up in a small fixed table by exact, case-sensitive match and joins the layers
 * found into a bit mask.
 */
#include "platform/core/layers.h"

#include <array>

namespace Engine::Layers {

namespace {
struct Named {
    std::string_view name;
    int layer;
};
constexpr std::array<Named, 5> kLayers{{
    {"Default", Default},
    {"Ignore Raycast", IgnoreRaycast},
    {"UI", UI},
    {"Plane", Plane},
    {"TransparentFX", 1},
}};
} // namespace

int NameToLayer(std::string_view name) {
    for (const Named& named : kLayers) {
        if (named.name == name) {
            return named.layer;
        }
    }
    return -1;
}

int GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        // An unknown name adds no bit: "Default" and "UI" give 1 | 32 = 33, unknown names alone 0.
        if (layer >= 0) {
            mask |= 1 << layer;
        }
    }
    return mask;
}

} // namespace Engine::Layers
