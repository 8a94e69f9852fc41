/*
 * Collects the canvases of the active and persistent scenes, puts them in draw order and turns the
 * transform tree under each into a flat list of rectangles, with a map from each one to screen
 * pixels. Geometry flows downward: CanvasGeometry gives the starting space and ChildGeometry
 * derives each object from its parent's finished result. Walk does this for a whole tree,
 * GeometryOf for the single chain above one object, so both give the same place for the same
 * object.
 */
#include "platform/ui/ui_layout.h"

#include "platform/core/game_object.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine::Ui {

namespace {

// An inactive or destroyed object cuts off its whole branch, so canvases further down are not
// found either.
void FindCanvases(GameObject& object, std::vector<Canvas*>& found) {
    if (!object.activeSelf() || object.IsDestroyed()) {
        return;
    }
    if (Canvas* canvas = object.GetComponent<Canvas>()) {
        // Canvases below this one are part of it; a disabled canvas hides its whole tree.
        if (canvas->enabled()) {
            found.push_back(canvas);
        }
        return;
    }
    for (Transform* child : object.transform().children()) {
        FindCanvases(child->gameObject(), found);
    }
}

// Only children are tested for being active; the starting object was already tested by
// FindCanvases. Pushing the parent before its children is what makes the list a draw order.
void Walk(GameObject& object, const UiGeometry& geometry, std::vector<UiNode>& nodes) {
    nodes.push_back({&object, geometry});
    for (Transform* child : object.transform().children()) {
        GameObject& childObject = child->gameObject();
        if (childObject.activeSelf() && !childObject.IsDestroyed()) {
            Walk(childObject, ChildGeometry(geometry, childObject), nodes);
        }
    }
}

// Rotation about the screen's normal, read from where the local x axis ends up.
float ZRotation(const Transform& transform) {
    const glm::vec3 axis = transform.localRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    // When the x axis points straight along the normal, as after a quarter turn about y, it leaves
    // no direction on the screen to measure, so the angle counts as zero.
    if (std::fabs(axis.x) < 1e-9f && std::fabs(axis.y) < 1e-9f) {
        return 0.0f;
    }
    return std::atan2(axis.y, axis.x);
}

} // namespace

std::vector<Canvas*> SortedCanvases() {
    std::vector<Canvas*> found;
    if (!Runtime::Exists()) {
        return found;
    }
    Runtime& runtime = Runtime::Current();
    for (Scene* scene : {&runtime.activeScene(), &runtime.persistentScene()}) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            FindCanvases(*root, found);
        }
    }
    // Canvases with a drawing camera come before those without one, whatever their sorting order:
    // order 10 with a camera still lies under order 0 without. The sort must be stable, since
    // equal canvases keep the order they were found in, active scene first.
    std::stable_sort(found.begin(), found.end(), [](const Canvas* a, const Canvas* b) {
        const bool aOverlay = a->drawingCamera() == nullptr;
        const bool bOverlay = b->drawingCamera() == nullptr;
        if (aOverlay != bOverlay) {
            return !aOverlay;
        }
        return a->sortingOrder() < b->sortingOrder();
    });
    return found;
}

std::vector<CanvasLayout> LayoutAll() {
    std::vector<CanvasLayout> layouts;
    for (Canvas* canvas : SortedCanvases()) {
        CanvasLayout layout;
        layout.canvas = canvas;
        Walk(canvas->gameObject(), CanvasGeometry(*canvas), layout.nodes);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

Canvas* RootCanvasOf(const GameObject& object) {
    Canvas* root = nullptr;
    for (const Transform* at = &object.transform(); at != nullptr; at = at->parent()) {
        // The climb goes on past the first canvas, so the last one found, the outermost, wins.
        // Enabled and active states are not looked at here, unlike in FindCanvases.
        if (Canvas* canvas = at->gameObject().GetComponent<Canvas>()) {
            root = canvas;
        }
    }
    return root;
}

std::optional<UiGeometry> GeometryOf(const GameObject& object) {
    Canvas* root = RootCanvasOf(object);
    if (root == nullptr) {
        return std::nullopt;
    }
    std::vector<const GameObject*> chain;
    // The root is known to be on this path, so the loop ends there. For the canvas object itself
    // the chain stays empty and the canvas geometry is the answer.
    for (const Transform* at = &object.transform(); &at->gameObject() != &root->gameObject();
         at = at->parent()) {
        chain.push_back(&at->gameObject());
    }
    UiGeometry geometry = CanvasGeometry(*root);
    // Runs from the object nearest the root down to the asked one, because each step needs its
    // parent's geometry.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        geometry = ChildGeometry(geometry, **it);
    }
    return geometry;
}

UiGeometry CanvasGeometry(const Canvas& canvas) {
    UiGeometry geometry;
    const float factor = canvas.scaleFactor();
    const glm::vec2 size = canvas.size();
    geometry.rect = {0.0f, 0.0f, size.x, size.y};
    geometry.toScreen = Affine2::Scaling({factor, factor});
    geometry.scaleFactor = factor;
    return geometry;
}

// Example along x, in a parent from 0 to 1000: anchors both at 0.5, size delta 200, pivot 0.5 and
// anchored position 100 put the pivot at 600, so the rectangle runs from 500 to 700. With anchors
// 0 and 1, size delta -40 and position 0 it is 960 wide, from 20 to 980.
UiGeometry ChildGeometry(const UiGeometry& parent, const GameObject& child) {
    UiGeometry geometry;
    geometry.scaleFactor = parent.scaleFactor;
    if (const auto* rect = child.GetComponent<RectTransform>()) {
        const glm::vec2 parentMin = parent.rect.min();
        const glm::vec2 parentSize = parent.rect.size();
        const glm::vec2 anchorLow = parentMin + rect->anchorMin() * parentSize;
        const glm::vec2 anchorHigh = parentMin + rect->anchorMax() * parentSize;
        // A negative size (offsets crossed over) shows and takes nothing.
        const glm::vec2 size = glm::max(anchorHigh - anchorLow + rect->sizeDelta(), glm::vec2(0));
        const glm::vec2 pivotPoint =
            anchorLow + (anchorHigh - anchorLow) * rect->pivot() + rect->anchoredPosition();
        const glm::vec2 lower = pivotPoint - size * rect->pivot();
        geometry.rect = {lower.x, lower.y, size.x, size.y};
        geometry.pivot = rect->pivot();
    } else {
        // Without a RectTransform the object covers its parent's rectangle and keeps the default
        // pivot in the middle.
        geometry.rect = parent.rect;
    }
    const glm::vec2 pivotPoint = geometry.rect.min() + geometry.rect.size() * geometry.pivot;
    const glm::vec3 scale = child.transform().localScale();
    // Read from right to left: the pivot moves to the origin, the object is scaled, then rotated,
    // then moved back, so the pivot point stays where it is. The rectangle itself stays unscaled;
    // scale and rotation live only in toScreen.
    const Affine2 local = Affine2::Translation(pivotPoint) *
                          Affine2::Rotation(ZRotation(child.transform())) *
                          Affine2::Scaling({scale.x, scale.y}) * Affine2::Translation(-pivotPoint);
    geometry.toScreen = parent.toScreen * local;
    return geometry;
}

std::array<glm::vec2, 4> ScreenCornersOf(const UiGeometry& geometry) {
    const Rect& r = geometry.rect;
    return {geometry.toScreen.Apply({r.xMin(), r.yMin()}),
            geometry.toScreen.Apply({r.xMax(), r.yMin()}),
            geometry.toScreen.Apply({r.xMax(), r.yMax()}),
            geometry.toScreen.Apply({r.xMin(), r.yMax()})};
}

Rect ScreenRectOf(const UiGeometry& geometry) {
    const auto corners = ScreenCornersOf(geometry);
    // Under rotation any of the four corners can be the outermost, so all of them take part.
    glm::vec2 low = corners[0];
    glm::vec2 high = corners[0];
    for (const glm::vec2& corner : corners) {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    return Rect::MinMax(low, high);
}

} // namespace Engine::Ui
