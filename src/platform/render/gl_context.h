#pragma once
// An OpenGL ES 3.1 context and the surface it draws to: an SDL2 window on the desktop, or Mesa's
// surfaceless EGL platform for headless runs and tests. Either way frames are drawn into an
// offscreen RGBA8 + depth/stencil framebuffer, so a window and a headless run give the same
// pixels; a window copies it to the screen as it presents. Rendering and compute code make one
// current and issue GL calls; nothing here leaks SDL, EGL or GL types.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GlContext {
public:
    // Portrait phone shape: the app's default window and headless size, in pixels.
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    // A resizable SDL2 window with an ES 3.1 context and vsync (a missing vsync is logged, not
    // fatal). Null, with the reason in the error log, when no display or no ES 3.1 is available.
    // The new context is current on the calling thread.
    static std::unique_ptr<GlContext>
    CreateWindow(const std::string& title, int width = kDefaultWidth, int height = kDefaultHeight);
    // An ES 3.1 context on the surfaceless EGL platform, drawing into an offscreen RGBA8 +
    // depth/stencil framebuffer of the given size. Null, with the reason logged, when the EGL
    // platform, an ES 3.1 context or the framebuffer cannot be had. Current on return.
    static std::unique_ptr<GlContext> CreateHeadless(int width = kDefaultWidth,
                                                     int height = kDefaultHeight);

    // Whether a headless context can be made on this machine. Tried once per process (the answer
    // is cached, the reason for a "no" logged once); leaves the caller's current context current.
    // Tests skip their GPU cases on false.
    static bool HeadlessAvailable();

    // The context current on this thread through this class, or null.
    static GlContext* Current();

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread and binds its default target. False, with
    // an error logged, when the platform refuses.
    bool MakeCurrent();
    // Binds the context's default draw target, the offscreen framebuffer (for a window, first
    // sized to its drawable). Renderers call this instead of binding framebuffer 0.
    void BindDefaultFramebuffer();
    // On a CPU rasteriser, hands what was drawn so far to the rasteriser's threads and waits for
    // it; nothing on a GPU. Mesa's llvmpipe (22.3) frees a batch of drawing once its threads
    // have counted it done, without waiting for the last of them to unlock the batch's mutex:
    // held up there (a loaded machine), that thread's unlock writes into freed memory and breaks
    // the heap. A batch waited for as soon as it is queued is safe; one already done by then is
    // kept alive a few batches longer. The renderer calls this before it draws into another
    // target and when a frame is drawn.
    void FinishSoftwareDrawing();
    // On a CPU rasteriser, hands what was drawn so far to the rasteriser's threads without
    // waiting; FinishSoftwareDrawing waits for it later. Nothing on a GPU.
    void FlushSoftwareDrawing();
    // Presents the last frame drawn (window); does nothing headless.
    void SwapBuffers();

    // Size of the drawable in pixels. For a window this follows the user's resizes (and the
    // display's pixel density); headless it is the size asked for or last set by Resize.
    int Width() const;
    int Height() const;
    // Window: asks the window to take this size. Headless: reallocates the offscreen framebuffer
    // (its contents are lost). Sizes below 1 are refused with an error.
    bool Resize(int width, int height);

    bool IsWindow() const;
    // SDL's id of the window (to match window events), 0 when headless.
    std::uint32_t WindowId() const;
    // The GL_RENDERER string, for logs ("llvmpipe ..." on Mesa's software rasteriser).
    std::string Renderer() const;
    // Whether this context draws on the CPU (see IsSoftwareRendererName).
    bool IsSoftwareRasteriser() const;
    // Whether a GL_RENDERER string names a rasteriser that runs on the CPU: Mesa's llvmpipe and
    // softpipe, SwiftShader, Windows' generic GDI one.
    static bool IsSoftwareRendererName(const std::string& renderer);

    // The default target's pixels as RGBA8, top row first (the order image files use), width *
    // height * 4 bytes of the frame last drawn (a window's drawable may have been resized
    // since). Empty, with an error logged, when the read fails.
    std::vector<std::uint8_t> ReadPixelsRgba();

    // A process-unique number of this context. GL objects remember the one they were made in, so
    // they are never released into a different context that happens to be current.
    std::uint64_t Id() const;

private:
    struct Impl;
    explicit GlContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace Engine
