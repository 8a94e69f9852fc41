// Anchors, offsets, pivots and scales to screen rectangles, on the default portrait window and on
// a tall phone, where the canvas keeps the reference width and grows in height.

#include "ui_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Engine::Rect;
using Engine::RectTransform;

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

struct LayoutCase {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot;
    bool useOffsets; // offsets (a, b) instead of sizeDelta a and anchoredPosition b
    glm::vec2 a, b;
    Rect portrait; // 540x960: half the reference
    Rect tall;     // 1080x2400: the reference width, 2400 units high
};

const LayoutCase kCases[] = {
    // A new rect transform: 100x100 units in the middle.
    {"default",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     false,
     {100, 100},
     {0, 0},
     {245, 455, 50, 50},
     {490, 1150, 100, 100}},
    // Anchored at the corners with zero offsets: the whole canvas (a full-screen pop-up).
    {"stretched",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     true,
     {0, 0},
     {0, 0},
     {0, 0, 540, 960},
     {0, 0, 1080, 2400}},
    // The banner strip along the bottom, 100 units high.
    {"bottom strip",
     {0, 0},
     {1, 0},
     {0.5f, 0.5f},
     true,
     {0, 0},
     {0, 100},
     {0, 0, 540, 50},
     {0, 0, 1080, 100}},
    // The same along the top.
    {"top strip",
     {0, 1},
     {1, 1},
     {0.5f, 0.5f},
     true,
     {0, -100},
     {0, 0},
     {0, 910, 540, 50},
     {0, 2300, 1080, 100}},
    // Pinned to the lower-left corner by its own lower-left corner.
    {"lower-left pivot",
     {0, 0},
     {0, 0},
     {0, 0},
     false,
     {200, 120},
     {40, 60},
     {20, 30, 100, 60},
     {40, 60, 200, 120}},
    // Hanging from the upper-right corner, 20 units in from both edges.
    {"upper-right pivot",
     {1, 1},
     {1, 1},
     {1, 1},
     false,
     {300, 150},
     {-20, -20},
     {380, 875, 150, 75},
     {760, 2230, 300, 150}},
    // Stretched across with margins, the pivot off centre moving nothing.
    {"margins",
     {0, 0.5f},
     {1, 0.5f},
     {0.2f, 0.8f},
     true,
     {40, -60},
     {-40, 60},
     {20, 450, 500, 60},
     {40, 1140, 1000, 120}},
};

class LayoutTest : public Testing::UiTest {};

TEST_F(LayoutTest, AnchorsOffsetsAndPivotsGiveScreenRectsAtTwoScreenSizes) {
    std::vector<RectTransform*> rects;
    LoadScene([&] {
        Engine::GameObject& canvas = MakeCanvas("Canvas");
        for (const LayoutCase& c : kCases) {
            auto& rect = *MakeRect(canvas, c.what).GetComponent<RectTransform>();
            rect.SetAnchorMin(c.anchorMin);
            rect.SetAnchorMax(c.anchorMax);
            rect.SetPivot(c.pivot);
            if (c.useOffsets) {
                rect.SetOffsetMin(c.a);
                rect.SetOffsetMax(c.b);
            } else {
                rect.SetSizeDelta(c.a);
                rect.SetAnchoredPosition(c.b);
            }
            rects.push_back(&rect);
        }
    });
    for (size_t i = 0; i < rects.size(); ++i) {
        ExpectRect(rects[i]->GetScreenRect(), kCases[i].portrait, kCases[i].what);
    }
    Engine::Screen::SetSize(1080, 2400);
    for (size_t i = 0; i < rects.size(); ++i) {
        ExpectRect(rects[i]->GetScreenRect(), kCases[i].tall, kCases[i].what);
    }
}

TEST_F(LayoutTest, OffsetsMoveOneCornerAndKeepTheOther) {
    RectTransform* rect = nullptr;
    LoadScene([&] {
        rect = MakeRect(MakeCanvas("Canvas"), "Box", {200, 100}, {10, 20})
                   .GetComponent<RectTransform>();
        rect->SetPivot({0.25f, 0.75f});
    });
    const glm::vec2 max = rect->offsetMax();
    rect->SetOffsetMin({-300, -200});
    EXPECT_EQ(rect->offsetMin(), glm::vec2(-300, -200));
    EXPECT_EQ(rect->offsetMax(), max);
    rect->SetOffsetMax({400, 300});
    EXPECT_EQ(rect->offsetMin(), glm::vec2(-300, -200));
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(700, 500));
    // In its own units, relative to the pivot.
    const Rect local = rect->rect();
    EXPECT_FLOAT_EQ(local.x, -0.25f * 700);
    EXPECT_FLOAT_EQ(local.y, -0.75f * 500);
}

TEST_F(LayoutTest, ScaleShrinksAboutThePivotAndCarriesToChildren) {
    Engine::GameObject* panel = nullptr;
    RectTransform* inner = nullptr;
    LoadScene([&] {
        panel = &MakeRect(MakeCanvas("Canvas"), "Panel", {800, 1000});
        auto& child = *MakeRect(*panel, "Corner", {100, 100}).GetComponent<RectTransform>();
        child.SetAnchorMin({1, 1});
        child.SetAnchorMax({1, 1});
        child.SetPivot({1, 1});
        inner = &child;
    });
    ExpectRect(inner->GetScreenRect(), {420, 680, 50, 50}, "unscaled");
    // A pop-up's panel at half size: it and its content close in on the panel's centre.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1.0f});
    ExpectRect(panel->GetComponent<RectTransform>()->GetScreenRect(), {170, 355, 200, 250},
               "panel");
    ExpectRect(inner->GetScreenRect(), {345, 580, 25, 25}, "corner");
    // A zero z scale (the pop-up presenter sets (1, 1, 0)) does not hide anything.
    panel->transform().SetLocalScale({1.0f, 1.0f, 0.0f});
    ExpectRect(inner->GetScreenRect(), {420, 680, 50, 50}, "flat z");
    // Scaled to nothing, the panel has no area left.
    panel->transform().SetLocalScale(glm::vec3(0.0f));
    EXPECT_EQ(inner->GetScreenRect().width, 0.0f);
}

TEST_F(LayoutTest, ScalerMatchesHeightWhenAsked) {
    Engine::Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    LoadScene([&] {
        Engine::GameObject& object = MakeCanvas("Canvas");
        object.AddComponent<Engine::CanvasScaler>().SetMatchWidthOrHeight(1.0f);
        canvas = object.GetComponent<Engine::Canvas>();
        rect = MakeRect(object, "Box", {400, 400}).GetComponent<RectTransform>();
    });
    Engine::Screen::SetSize(1080, 2400);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2400.0f / 1920.0f);
    EXPECT_FLOAT_EQ(canvas->size().y, 1920.0f);
    ExpectRect(rect->GetScreenRect(), {290, 950, 500, 500}, "height matched");
    // Halfway between width and height on the log scale.
    canvas->gameObject().GetComponent<Engine::CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(1.25f), 1e-5f);
}

TEST_F(LayoutTest, BadValuesAreRefusedWithAnError) {
    RectTransform* rect = nullptr;
    LoadScene([&] { rect = MakeRect(MakeCanvas("Canvas"), "Box").GetComponent<RectTransform>(); });
    rect->SetSizeDelta({std::nanf(""), 10});
    rect->SetAnchoredPosition({std::numeric_limits<float>::infinity(), 0});
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(100, 100));
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(0, 0));
    EXPECT_EQ(Testing::ErrorsContaining(log, "must be finite"), 2);
}

TEST_F(LayoutTest, ObjectsOffCanvasHaveNoScreenRect) {
    RectTransform* loose = nullptr;
    LoadScene([&] { loose = &Engine::GameObject::Create("Loose").AddComponent<RectTransform>(); });
    EXPECT_EQ(loose->GetScreenRect(), Rect{});
    EXPECT_EQ(loose->canvas(), nullptr);
}

} // namespace
