#include "platform/render/scene/drawable.h"

#include "platform/render/scene/registry.h"

namespace Engine {

Drawable::Drawable() {
    ComponentRegistry<Drawable>::Add(this);
}

// A copy is a new component: it has not been drawn yet.
Drawable::Drawable(const Drawable& other) : Component(other), sortingOrder(other.sortingOrder) {
    ComponentRegistry<Drawable>::Add(this);
}

Drawable::~Drawable() {
    ComponentRegistry<Drawable>::Remove(this);
}

const std::vector<Drawable*>& Drawable::All() {
    return ComponentRegistry<Drawable>::Items();
}

} // namespace Engine
