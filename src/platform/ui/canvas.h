#pragma once
// Canvases: the roots of the UI. A canvas covers the whole screen; its objects are laid out in
// canvas units on a reference resolution (1080x1920, portrait) and scaled to the window.
//
// Drawing and taps go canvas by canvas: canvases drawn with a camera first, then overlay
// canvases (a camera canvas without a camera counts as an overlay); within each group by
// sortingOrder, lower first; equal orders by place in the scenes (active scene, then the one
// that survives loads). A canvas below another canvas's object is part of that outer canvas.
// All of them are drawn over the 3D scene (the UI never sinks between meshes).

#include "platform/core/component.h"
#include "platform/core/ref.h"

#include <glm/vec2.hpp>

namespace Engine {

enum class RenderMode {
    ScreenSpaceOverlay, // over everything the cameras drew
    ScreenSpaceCamera,  // drawn by its world camera; with none assigned, like an overlay
};

class Canvas final : public Cloneable<Canvas> {
public:
    RenderMode renderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    // Any component the renderer knows as a camera; held weakly.
    Component* worldCamera() const { return m_worldCamera.Get(); }
    void SetWorldCamera(Component* camera) { m_worldCamera = Ref<Component>(camera); }
    // Null when the canvas draws as an overlay.
    const Component* drawingCamera() const;

    // Screen pixels per canvas unit, from the CanvasScaler on this object or the game's reference.
    float scaleFactor() const;
    // The canvas's extent in canvas units: the screen divided by the scale factor.
    glm::vec2 size() const;
    // No canvas above this one in the hierarchy.
    bool isRootCanvas() const;

private:
    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    int m_sortingOrder = 0;
    Ref<Component> m_worldCamera;
};

// How a canvas on the same object scales with the screen: the reference resolution is blended
// between matching the screen's width (0) and its height (1) on a log scale, so a screen twice
// the reference in both directions always gets a factor of 2.
class CanvasScaler final : public Cloneable<CanvasScaler> {
public:
    static constexpr glm::vec2 kReferenceResolution{1080.0f, 1920.0f};
    // Width: a portrait game's content is designed edge to edge across; taller phones then get
    // more room at top and bottom instead of losing the sides.
    static constexpr float kDefaultMatch = 0.0f;

    const glm::vec2& referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(glm::vec2 resolution); // below 1x1 is an error and ignored
    float matchWidthOrHeight() const { return m_match; }
    void SetMatchWidthOrHeight(float match); // clamped to 0..1

    static float ScaleFactor(glm::vec2 reference, float match, int screenWidth, int screenHeight);

private:
    glm::vec2 m_referenceResolution = kReferenceResolution;
    float m_match = kDefaultMatch;
};

// Lets the graphics of the canvas on this object take taps (and block the canvases beneath).
// A canvas without an enabled raycaster shows its graphics but lets every tap through.
class GraphicRaycaster final : public Cloneable<GraphicRaycaster> {};

} // namespace Engine
