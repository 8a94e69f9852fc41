// The renderer's GL path and the CPU rasteriser draw the UI's batch alike: same corners, same
// texture orientation, same blending. Runs on Mesa's software GL; skipped without it.

#include "fixture/gl_required.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/ui/rasterize.h"
#include "ui_fixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using Engine::GameObject;

// Puts a real renderer on a headless GL context into the fixture's runtime, with the UI as its
// overlay, so that a frame draws the scene through GL.
class GpuOverlayTest : public Testing::UiTest {
protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_GL(Engine::GlContext::HeadlessAvailable());
        context = Engine::GlContext::CreateHeadless(540, 960);
        ASSERT_NE(context, nullptr);
        renderer = std::make_unique<Engine::Renderer>(context.get());
        runtime.AddSystem(*renderer);
        renderer->AddOverlay(ui);
    }
    // GoogleTest calls this even when SetUp skipped or failed, so the renderer may be null. It
    // leaves the runtime before the base class tears down, while it still exists.
    void TearDown() override {
        if (renderer) {
            runtime.RemoveSystem(*renderer);
        }
        UiTest::TearDown();
    }

    // Declared before the renderer, which is given a raw pointer to it: members are destroyed in
    // reverse order, so the context goes last.
    std::unique_ptr<Engine::GlContext> context;
    std::unique_ptr<Engine::Renderer> renderer;
};

TEST_F(GpuOverlayTest, GlAndCpuDrawTheSamePicture) {
    LoadScene([&] {
        using namespace Engine::UiArt;
        GameObject& canvas = MakeCanvas("Canvas");
        GameObject& backdrop = MakeRect(canvas, "Backdrop");
        backdrop.GetComponent<Engine::RectTransform>()->Stretch();
        backdrop.AddComponent<Engine::Image>().SetSprite(Backdrop(Palette::Orange));
        auto& button =
            MakeRect(canvas, "Button", {600, 180}, {0, -300}).AddComponent<Engine::Image>();
        button.SetSprite(Button(Palette::Green));
        button.SetType(Engine::ImageType::Sliced);
        auto& label =
            MakeRect(button.gameObject(), "Label", {600, 180}).AddComponent<Engine::Text>();
        label.SetText("PLAY");
        label.SetFontSize(72);
        label.SetFontStyle(Engine::FontStyle::Bold);
        label.SetAlignment(Engine::TextAnchor::MiddleCenter);
        GameObject& sound = MakeRect(canvas, "Sound", {240, 240}, {-200, 200});
        sound.AddComponent<Engine::Image>().SetSprite(SoundSwitch(false));
        sound.transform().SetLocalEulerAngles({0, 0, 20});
        auto& dim = MakeRect(canvas, "Dim", {500, 300}, {150, 350}).AddComponent<Engine::Image>();
        dim.SetColor({0, 0, 0.3f, 0.5f});
    });
    runtime.Frame(0.02);
    const std::vector<std::uint8_t> gl = renderer->ReadPixels();
    ASSERT_EQ(gl.size(), 540u * 960u * 4u);
    Engine::Paint::Bitmap cpu(540, 960, Engine::Color::Black());
    // Takes the draw list the frame left in the renderer, so both pictures come from one layout
    // and differ only in how they are drawn.
    Engine::Ui::Rasterize(renderer->draw2D(), cpu);

    // Edges of shapes may land a pixel apart; whole regions must not.
    int far = 0;
    long total = 0;
    for (size_t i = 0; i < gl.size(); i += 4) {
        int worst = 0;
        // Colour channels only; alpha is not compared.
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(gl[i + c]) - static_cast<int>(cpu.rgba[i + c]));
            worst = std::max(worst, d);
            total += d;
        }
        // A pixel counts once, by its worst channel: differences of (25, 0, 0) count, (24, 24, 24)
        // do not.
        far += worst > 24 ? 1 : 0;
    }
    const double pixels = 540.0 * 960.0;
    // Of 518400 pixels, fewer than 2592 may differ clearly.
    EXPECT_LT(far / pixels, 0.005) << far << " pixels differ clearly";
    // Catches a slight shift over the whole picture that the count above misses: each channel off
    // by 2 gives no clear pixel but a mean of 2.
    EXPECT_LT(static_cast<double>(total) / (pixels * 3), 1.5) << "mean difference per channel";
}

} // namespace
