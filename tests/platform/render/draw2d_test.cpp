// The 2D batch the UI fills: what a quad records, and how overlays are asked each frame.

#include "platform/render/draw2d.h"
#include "render_fixture.h"

namespace Testing {
namespace {

using Engine::Color;
using Engine::Draw2D;

TEST(Draw2DTest, RectanglesShowThePictureUprightAndClipsApplyUntilCleared) {
    Draw2D draw;
    draw.Begin(540, 960);
    const auto picture = Engine::Texture::Solid({1, 0, 0, 1});
    // The right half of the picture's top half.
    draw.DrawRect({10, 20, 100, 50}, Color::White(), picture, {0.5f, 0.0f, 0.5f, 0.5f});
    draw.SetClipRect({0, 0, 64, 64});
    draw.DrawRect({0, 0, 5, 5}, {1, 1, 1, 0}); // fully transparent: nothing
    draw.DrawRect({0, 0, 5, 5}, {0, 0, 1, 1});
    draw.ClearClipRect();
    draw.DrawRect({0, 0, 5, 5}, {0, 1, 0, 1});

    ASSERT_EQ(draw.quads().size(), 3u);
    const Draw2D::Quad& quad = draw.quads()[0];
    EXPECT_EQ(quad.corners[0], glm::vec2(10, 20));  // lower left
    EXPECT_EQ(quad.corners[2], glm::vec2(110, 70)); // upper right
    EXPECT_EQ(quad.uv[0], glm::vec2(0.5f, 0.5f));   // lower left shows the lower part
    EXPECT_EQ(quad.uv[3], glm::vec2(0.5f, 0.0f));   // upper left shows the picture's top
    EXPECT_EQ(quad.uv[2], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(quad.texture, picture);
    EXPECT_FALSE(quad.clip.has_value());
    ASSERT_TRUE(draw.quads()[1].clip.has_value());
    EXPECT_EQ(*draw.quads()[1].clip, (Draw2D::Rect{0, 0, 64, 64}));
    EXPECT_FALSE(draw.quads()[2].clip.has_value());

    draw.Begin(100, 200);
    EXPECT_TRUE(draw.quads().empty());
    EXPECT_EQ(draw.width(), 100);
    EXPECT_EQ(draw.height(), 200);
}

class OverlayTest : public RenderTest {};

// Without GL the overlays still fill the batch each frame, in the order they were added.
TEST_F(OverlayTest, OverlaysFillEachFramesBatchInOrderWithoutGl) {
    struct Recorder : Engine::Overlay {
        std::vector<int>* calls = nullptr;
        int id = 0;
        Engine::Renderer* renderer = nullptr;
        Engine::Overlay* removeOther = nullptr;
        void DrawOverlay(Draw2D& draw) override {
            calls->push_back(id);
            draw.DrawRect({0, 0, 10, 10}, Color::White());
            if (removeOther != nullptr) {
                renderer->RemoveOverlay(*removeOther);
            }
        }
    };
    std::vector<int> calls;
    Recorder first, second;
    first.calls = second.calls = &calls;
    first.id = 1;
    second.id = 2;
    first.renderer = &renderer;
    renderer.AddOverlay(first);
    renderer.AddOverlay(second);
    renderer.AddOverlay(first); // once only
    LoadScene([] {});
    Frames(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(renderer.draw2D().quads().size(), 2u); // this frame's only
    EXPECT_EQ(renderer.draw2D().width(), renderer.width());

    // The first removes the second while drawing: the second is not asked that frame.
    first.removeOther = &second;
    calls.clear();
    Frames(1);
    EXPECT_EQ(calls, std::vector<int>{1});
    renderer.RemoveOverlay(first);
    Frames(1);
    EXPECT_EQ(calls, std::vector<int>{1});
}

} // namespace
} // namespace Testing
