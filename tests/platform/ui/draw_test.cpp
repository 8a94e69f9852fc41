// What the UI draws: quads in order, sliced and kept-aspect images, button tints, texts, and the
// generated pictures.

#include "platform/ui/rasterize.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::Image;
using UiQuad = Engine::Draw2D::Quad;

// Corner 0 is the lower left, 1 lies to its right and 3 above it. Subtracting this way fits only
// quads that are not rotated.
glm::vec2 QuadSize(const UiQuad& quad) {
    return {quad.corners[1].x - quad.corners[0].x, quad.corners[3].y - quad.corners[0].y};
}

// Corners 0 and 2 are opposite each other, so their average is the middle.
glm::vec2 QuadCentre(const UiQuad& quad) {
    return (quad.corners[0] + quad.corners[2]) * 0.5f;
}

// The expected numbers below rest on a screen of 540 x 960 pixels whose centre is (270, 480), with
// one canvas unit covering half a pixel.
class DrawTest : public Testing::UiTest {
protected:
    // One frame, then the batch the renderer would draw over it.
    const Engine::Draw2D& Drawn() {
        // The frame runs first so that input and changes made by the test are taken in before
        // drawing. The same batch is refilled on each call, so a caller that needs an earlier
        // result must copy it.
        runtime.Frame(0.02);
        batch.Begin(Engine::Screen::width(), Engine::Screen::height());
        ui.DrawOverlay(batch);
        return batch;
    }
    Engine::Draw2D batch;
};

TEST_F(DrawTest, CanvasesAndSiblingsDrawBottomToTop) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    GameObject* cameraCanvas = nullptr;
    LoadScene([&] {
        // The canvases are made in a different order from the one they should be drawn in, so
        // drawing by creation order would fail.
        GameObject& popUps = MakeCanvas("PopUps", 5);
        auto& panel = MakeRect(popUps, "Panel", {400, 400}).AddComponent<Image>();
        panel.SetColor(blue);
        GameObject& menu = MakeCanvas("Menu", 0);
        GameObject& background = MakeRect(menu, "Background");
        background.GetComponent<Engine::RectTransform>()->Stretch();
        background.AddComponent<Image>().SetColor(red);
        cameraCanvas = &MakeCanvas("World", 50);
        auto& canvas = *cameraCanvas->GetComponent<Engine::Canvas>();
        canvas.SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        canvas.SetWorldCamera(&cameraCanvas->transform());
        MakeRect(*cameraCanvas, "Marker", {40, 40}).AddComponent<Image>().SetColor(green);
    });
    const auto& quads = Drawn().quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].color, green); // the camera canvas, though its order is higher
    EXPECT_EQ(quads[1].color, red);
    EXPECT_EQ(quads[2].color, blue);

    Engine::Paint::Bitmap screen(540, 960, Color::Black());
    Engine::Ui::Rasterize(batch, screen);
    EXPECT_EQ(screen.GetPixel(270, 480), blue); // rows count from the top
    EXPECT_EQ(screen.GetPixel(10, 10), red);
    // The panel's 400 units are 200 pixels, 100 each way from row 480. Row 379 is just outside it
    // and shows the background; row 381 is just inside.
    EXPECT_EQ(screen.GetPixel(270, 480 - 101), red);
    EXPECT_EQ(screen.GetPixel(270, 480 - 99), blue);
}

TEST_F(DrawTest, SlicedImagesKeepTheirCornersAndKeptAspectFitsInside) {
    auto texture = Engine::Paint::Bitmap(100, 50, Color::White()).ToTexture("wide");
    // The border runs left, bottom, right, top, as the corner sizes checked below show: 20 x 10 at
    // the lower left, 30 x 15 at the upper right.
    const Engine::Sprite sprite = Engine::Sprite::Create(texture, "wide", {20, 10, 30, 15});
    Image *sliced = nullptr, *fitted = nullptr;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        sliced = &MakeRect(canvas, "Sliced", {600, 200}).AddComponent<Image>();
        sliced->SetSprite(sprite);
        sliced->SetType(Engine::ImageType::Sliced);
        fitted = &MakeRect(canvas, "Fitted", {400, 400}).AddComponent<Image>();
        fitted->SetSprite(sprite);
        fitted->SetPreserveAspect(true);
        // Switched off so that the first count holds only the sliced image's quads.
        fitted->SetEnabled(false);
    });
    auto quads = Drawn().quads();
    // Three rows of three pieces, starting at the lower left: 0 is that corner, 4 the middle and 8
    // the upper right corner.
    ASSERT_EQ(quads.size(), 9u);
    // Lower-left corner: 20 x 10 units, half that in pixels; its texture part is the same corner.
    EXPECT_EQ(QuadSize(quads[0]), glm::vec2(10, 5));
    EXPECT_EQ(quads[0].uv[0], glm::vec2(0.0f, 1.0f));
    // The texture's v runs downwards, so the bottom edge is 1. The corner ends at 20/100 = 0.2
    // across and 1 - 10/50 = 0.8.
    EXPECT_EQ(quads[0].uv[2], glm::vec2(0.2f, 0.8f));
    EXPECT_EQ(QuadSize(quads[8]), glm::vec2(15, 7.5f));              // upper right
    // The image is 300 x 100 pixels. The side borders take 10 + 15 and the bottom and top take 5 +
    // 7.5, leaving 275 x 87.5.
    EXPECT_EQ(QuadSize(quads[4]), glm::vec2(300 - 25, 100 - 12.5f)); // the stretched middle

    sliced->SetEnabled(false);
    fitted->SetEnabled(true);
    quads = Drawn().quads();
    ASSERT_EQ(quads.size(), 1u);
    // The sprite is twice as wide as high, so in a square of 200 pixels the width fills it and the
    // height is 100.
    EXPECT_EQ(QuadSize(quads[0]), glm::vec2(200, 100));
    EXPECT_EQ(QuadCentre(quads[0]), glm::vec2(270, 480));
    fitted->rectTransform()->SetPivot({0.5f, 0.0f}); // kept aspect sits on the pivot's side
    quads = Drawn().quads();
    const Engine::Rect rect = fitted->rectTransform()->GetScreenRect();
    EXPECT_EQ(rect.y, 480.0f); // the rectangle now stands on the old centre
    // The rectangle is 200 pixels high and the picture 100. Centred, the picture would start at
    // 530; with the pivot at the bottom it starts at 480.
    EXPECT_EQ(quads[0].corners[0].y, rect.y);
    EXPECT_EQ(QuadSize(quads[0]), glm::vec2(200, 100));
}

TEST_F(DrawTest, ButtonsTintTheirGraphicWhilePressedAndWhenDisabled) {
    Engine::Button* button = nullptr;
    LoadScene([&] { button = &MakeButton(MakeCanvas("Canvas"), "Button"); });
    button->gameObject().GetComponent<Image>()->SetColor({0.5f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(Drawn().quads()[0].color, (Color{0.5f, 1, 1, 1}));
    Engine::Input::SetFrame({{0, {270, 480}, Engine::TouchPhase::Began}});
    // The tint multiplies the image's own colour instead of replacing it, so red becomes 0.5 *
    // 0.78 = 0.39.
    EXPECT_EQ(Drawn().quads()[0].color, (Color{0.5f * 0.78f, 0.78f, 0.78f, 1}));
    Engine::Input::SetFrame({{0, {270, 480}, Engine::TouchPhase::Ended}});
    EXPECT_EQ(Drawn().quads()[0].color, (Color{0.5f, 1, 1, 1}));
    // Clears the ended touch so that it plays no part in the disabled check.
    Engine::Input::SetFrame({});
    button->SetInteractable(false);
    // Disabled uses the same 0.78 as pressed but also halves the alpha.
    EXPECT_EQ(Drawn().quads()[0].color, (Color{0.5f * 0.78f, 0.78f, 0.78f, 0.5f}));
}

TEST_F(DrawTest, TextIsRenderedOnceUntilItChanges) {
    Engine::Text* text = nullptr;
    LoadScene([&] {
        text = &MakeRect(MakeCanvas("Canvas"), "Label", {600, 200}).AddComponent<Engine::Text>();
        text->SetText("Level 12");
        text->SetFontSize(80);
        text->SetFontStyle(Engine::FontStyle::Bold);
        text->SetAlignment(Engine::TextAnchor::MiddleCenter);
    });
    // A copy, because later calls to Drawn refill the batch.
    const UiQuad quad = Drawn().quads().at(0);
    const Engine::TexturePtr first = text->renderedTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text->renderedLineCount(), 1);
    EXPECT_NEAR(QuadCentre(quad).x, 270.0f, 1.0f);
    EXPECT_NEAR(QuadCentre(quad).y, 480.0f, 1.0f);
    // Rendered at the screen's pixel size: 80 units are 40 pixels here.
    EXPECT_GT(first->height(), 40);
    EXPECT_LT(first->height(), 60);
    int covered = 0;
    // Pixels are four bytes each with alpha last, so this visits the alpha of every pixel and
    // counts those more than half covered.
    for (size_t i = 3; i < first->pixels().size(); i += 4) {
        covered += first->pixels()[i] > 128 ? 1 : 0;
    }
    EXPECT_GT(covered, 200) << "glyphs are drawn";

    text->SetColor({1, 0, 0, 0.5f});
    text->transform().SetLocalScale({0.5f, 0.5f, 1.0f});
    EXPECT_EQ(Drawn().quads().at(0).color, (Color{1, 0, 0, 0.5f}));
    // The same texture object means nothing was rendered again: the colour travels in the quad.
    EXPECT_EQ(text->renderedTexture(), first) << "colour and scale need no new glyphs";

    text->SetText("Level 13");
    Drawn();
    EXPECT_NE(text->renderedTexture(), first);
    text->SetText("");
    // An empty text adds no quad at all, not an empty one.
    EXPECT_TRUE(Drawn().quads().empty());
}

TEST_F(DrawTest, TextWrapsToItsWidthOrRunsOnWhenNotWrapping) {
    Engine::Text* text = nullptr;
    LoadScene([&] {
        text = &MakeRect(MakeCanvas("Canvas"), "Message", {400, 600}).AddComponent<Engine::Text>();
        text->SetText("The game is no longer in the store, get the new one");
        text->SetFontSize(50);
    });
    Drawn();
    // At least three lines, without fixing a number, since the exact breaks depend on the font's
    // widths.
    EXPECT_GE(text->renderedLineCount(), 3);
    EXPECT_LE(text->renderedTexture()->width(), 200); // 400 units at half scale
    text->SetWrapping(false);
    Drawn();
    // With wrapping off, width no longer breaks the line. A newline in the text still does, as the
    // next text shows.
    EXPECT_EQ(text->renderedLineCount(), 1);
    EXPECT_GT(text->renderedTexture()->width(), 200);
    text->SetText("first\nsecond");
    Drawn();
    EXPECT_EQ(text->renderedLineCount(), 2);
    // A word longer than the line is cut inside the word rather than overflowing.
    text->SetWrapping(true);
    text->SetText("Supercalifragilisticexpialidocious");
    Drawn();
    EXPECT_GE(text->renderedLineCount(), 2);
    EXPECT_LE(text->renderedTexture()->width(), 200);
}

TEST_F(DrawTest, ATextTooWideForATextureIsReportedOnceAndDrawsNothing) {
    Engine::Text* text = nullptr;
    LoadScene([&] {
        text = &MakeRect(MakeCanvas("Canvas"), "Runaway").AddComponent<Engine::Text>();
        text->SetWrapping(false);
        text->SetFontSize(80);
        // At 3000 letters anything wider than about 5.5 pixels each passes 16384, and these are 40
        // pixels high.
        text->SetText(std::string(3000, 'W'));
    });
    EXPECT_TRUE(Drawn().quads().empty());
    Drawn();
    Drawn();
    // Three frames tried to draw the text, but the error appears once.
    EXPECT_EQ(Testing::ErrorsContaining(log, "larger than 16384"), 1);
    // A text that fits is drawn again, so the earlier failure does not stick to the component.
    text->SetText("W");
    EXPECT_EQ(Drawn().quads().size(), 1u);
}

TEST_F(DrawTest, GeneratedPicturesAreStableAndShaped) {
    using namespace Engine::UiArt;
    // Two separate calls must give equal sprites; the lines after it make sure the comparison can
    // also tell pictures apart.
    EXPECT_EQ(SoundSwitch(true), SoundSwitch(true));
    EXPECT_FALSE(SoundSwitch(true) == SoundSwitch(false));
    EXPECT_FALSE(MusicSwitch(true) == MusicSwitch(false));
    EXPECT_FALSE(SoundSwitch(true) == MusicSwitch(true));
    const Engine::Sprite button = Button(Palette::Green);
    const Engine::Texture& face = *button.texture;
    // Points at the four bytes of one pixel, stored row by row: index 1 is green and index 3 is
    // alpha. In a texture 10 wide, pixel (2, 1) starts at byte 48.
    auto at = [&](int x, int y) { return face.pixels().data() + (y * face.width() + x) * 4; };
    EXPECT_EQ(at(0, 0)[3], 0) << "rounded corners are clear";
    EXPECT_EQ(at(face.width() / 2, face.height() / 2)[3], 255);
    EXPECT_GT(at(face.width() / 2, face.height() / 2)[1], 150) << "green";
    // A border lets the button be drawn sliced, which keeps its round corners in shape at any
    // size.
    EXPECT_GT(button.border.x, 0.0f);
    for (const Engine::Sprite& sprite :
         {Panel(), Backdrop(Palette::Blue), IconSprite(Icon::Play), Spinner()}) {
        // Stops here on a missing texture, because the next line reads through the pointer.
        ASSERT_NE(sprite.texture, nullptr) << sprite.name;
        EXPECT_GT(sprite.texture->width(), 0) << sprite.name;
    }
}

} // namespace
