#include "fixture/gl_required.h"
#include "platform/core/log.h"
#include "platform/render/gl_context.h"

#include <GLES3/gl31.h>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

using Engine::GlContext;
using Engine::Log::Capture;
using Engine::Log::Level;

#define SKIP_WITHOUT_HEADLESS_GL() SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable())

void ClearTo(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST(GlContextHeadless, IsCurrentWithItsSizeAndReadsBackTopRowFirst) {
    SKIP_WITHOUT_HEADLESS_GL();
    auto context = GlContext::CreateHeadless(8, 6);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(GlContext::Current(), context.get());
    EXPECT_FALSE(context->IsWindow());
    EXPECT_EQ(context->WindowId(), 0u);
    EXPECT_EQ(context->Width(), 8);
    EXPECT_EQ(context->Height(), 6);
    EXPECT_FALSE(context->Renderer().empty());

    // Blue everywhere, then red in GL's two highest rows: those are the image's first rows.
    ClearTo(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 8, 2);
    ClearTo(1, 0, 0, 1);
    glDisable(GL_SCISSOR_TEST);
    context->SwapBuffers(); // headless: must leave the pixels alone

    const std::vector<std::uint8_t> pixels = context->ReadPixelsRgba();
    ASSERT_EQ(pixels.size(), 8u * 6u * 4u);
    auto pixel = [&](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * 8 + x) * 4]; };
    for (int y = 0; y < 6; ++y) {
        const std::uint8_t* p = pixel(3, y);
        const bool red = y < 2;
        EXPECT_EQ(p[0], red ? 255 : 0) << "row " << y;
        EXPECT_EQ(p[2], red ? 0 : 255) << "row " << y;
        EXPECT_EQ(p[3], 255) << "row " << y;
    }
}

TEST(GlContextHeadless, ResizeReallocatesTheTargetAndRefusesEmptySizes) {
    SKIP_WITHOUT_HEADLESS_GL();
    auto context = GlContext::CreateHeadless(4, 4);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->Resize(10, 3));
    EXPECT_EQ(context->Width(), 10);
    EXPECT_EQ(context->Height(), 3);
    ClearTo(0, 1, 0, 1);
    const auto pixels = context->ReadPixelsRgba();
    ASSERT_EQ(pixels.size(), 10u * 3u * 4u);
    EXPECT_EQ(pixels[pixels.size() - 3], 255); // last pixel's green

    Capture log;
    EXPECT_FALSE(context->Resize(0, 3));
    EXPECT_EQ(context->Width(), 10);
    EXPECT_EQ(log.Count(Level::Error, "GlContext: cannot resize to 0x3"), 1);
}

// Both contexts share EGL's one surfaceless display: the first one's teardown must not end it
// for the second.
TEST(GlContextHeadless, ContextsSwitchAndOutliveEachOther) {
    SKIP_WITHOUT_HEADLESS_GL();
    auto first = GlContext::CreateHeadless(4, 4);
    ASSERT_NE(first, nullptr);
    ClearTo(1, 0, 0, 1);
    auto second = GlContext::CreateHeadless(4, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GlContext::Current(), second.get());
    EXPECT_NE(first->Id(), second->Id());
    ClearTo(0, 1, 0, 1);

    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_EQ(GlContext::Current(), first.get());
    EXPECT_EQ(first->ReadPixelsRgba()[0], 255); // still its own red

    first.reset();
    EXPECT_EQ(GlContext::Current(), nullptr);
    ASSERT_TRUE(second->MakeCurrent());
    const auto pixels = second->ReadPixelsRgba();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
}

// CTest runs each case in its own process, so here the probe runs for the first time while the
// caller's context is current.
TEST(GlContextHeadless, AvailabilityProbeKeepsTheCallersContextCurrent) {
    Capture log;
    auto context = GlContext::CreateHeadless(4, 4);
    const bool available = GlContext::HeadlessAvailable();
    EXPECT_EQ(available, context != nullptr);
    SKIP_OR_FAIL_WITHOUT_GL(context != nullptr);
    EXPECT_EQ(GlContext::Current(), context.get());
    ClearTo(0, 0, 1, 1);
    const auto pixels = context->ReadPixelsRgba();
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
    EXPECT_EQ(pixels[2], 255);
}

// Hardware drivers that name LLVM (their shader compiler) are still GPUs.
TEST(GlContextRenderer, SoftwareRasterisersAreToldFromHardwareDrivers) {
    const std::pair<const char*, bool> renderers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"Mali-G78", false},
        {"Adreno (TM) 650", false},
        {"", false},
    };
    for (const auto& [renderer, software] : renderers) {
        EXPECT_EQ(GlContext::IsSoftwareRendererName(renderer), software) << renderer;
    }
}

TEST(GlContextCreation, RefusesEmptySizesWithAnError) {
    Capture log;
    EXPECT_EQ(GlContext::CreateHeadless(0, 10), nullptr);
    EXPECT_EQ(GlContext::CreateWindow("Brimvale", 10, -1), nullptr);
    EXPECT_EQ(log.Count(Level::Error, "GlContext: headless size 0x10 is not usable"), 1);
    EXPECT_EQ(log.Count(Level::Error, "GlContext: window size 10x-1 is not usable"), 1);
    EXPECT_EQ(GlContext::Current(), nullptr);
}

// SDL finds some video driver on most machines (X11, Wayland, or its EGL "offscreen" one when
// there is no display); where it finds none, creation must fail with an error, not crash.
TEST(GlContextWindow, OpensAResizablePortraitEs31Window) {
    Capture log;
    auto window = GlContext::CreateWindow("Brimvale test", 540, 960);
    if (window == nullptr) {
        EXPECT_FALSE(log.Entries().empty());
        GTEST_SKIP() << "no SDL video driver gives an OpenGL ES 3.1 window here";
    }
    EXPECT_TRUE(window->IsWindow());
    EXPECT_NE(window->WindowId(), 0u);
    EXPECT_EQ(GlContext::Current(), window.get());
    EXPECT_GT(window->Width(), 0);
    EXPECT_GT(window->Height(), window->Width()); // portrait
    ClearTo(1, 1, 0, 1);
    const auto pixels = window->ReadPixelsRgba();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(window->Width()) * window->Height() * 4);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 0);
    window->SwapBuffers();
}

} // namespace
