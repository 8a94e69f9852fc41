/*
 * Makes and owns OpenGL ES 3.1 contexts, either for an SDL window or headless on EGL's surfaceless
 * display, and tracks which one is current on each thread in t_current. Both factories go the same
 * way: release the caller's context, create and check the new one, build its offscreen
 * framebuffer, then wrap it in a GlContext. Drawing goes into that framebuffer; SwapBuffers copies
 * it to the window, and ReadPixelsRgba reads it back. MakeCurrent has to come before drawing, and
 * BindDefaultFramebuffer is where a resized window's buffer catches up.
 */
#include "platform/render/gl_context.h"

#include "platform/core/log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl31.h>
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace Engine {

namespace {

// Kept in step with the real binding by the code here, one per thread, as GL's own current context
// is; a binding changed elsewhere would not show in it.
thread_local GlContext* t_current = nullptr;
// Starts at 1, so 0 is not handed out as an id.
std::atomic<std::uint64_t> s_nextId{1};

// Looks for `name` as a whole word in a space-separated list: EGL_KHR_image is not found in
// EGL_KHR_image_base, since `_` follows the match. A null list holds nothing. `name` must not be
// empty, as the search moves on by its length.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        // `at == list` is tested first, so at[-1] is not read before the list's start.
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

std::string EglErrorText(EGLint error) {
    switch (error) {
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    default:
        return "EGL error " + std::to_string(error);
    }
}

// eglGetError clears the error it returns and speaks of the thread's latest EGL call, so this has
// to follow the failed call directly.
void LogEglError(const std::string& what) {
    Log::Error("GlContext: " + what + " failed (" + EglErrorText(eglGetError()) + ")");
}

// The surfaceless display is one per process in EGL, shared by every headless context and
// initialised once. It is never terminated: terminating would end every context on it, and Mesa
// leaks inside its driver as it unloads it (seen by LeakSanitizer); keeping it also spares each
// later context the driver's start-up.
EGLDisplay AcquireDisplay() {
    static std::mutex mutex;
    static EGLDisplay display = EGL_NO_DISPLAY;
    // The lock also covers the initialisation, so a second thread waits for the display instead of
    // starting it twice.
    std::lock_guard lock(mutex);
    if (display != EGL_NO_DISPLAY) {
        return display;
    }
    // Without a display this asks for the client extensions; the answer may be null, which
    // HasExtension takes as none.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        Log::Error("GlContext: EGL has no EGL_MESA_platform_surfaceless (is Mesa's libegl-mesa0 "
                   "installed?)");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay candidate =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) {
        LogEglError("eglGetPlatformDisplay(surfaceless)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(candidate, &major, &minor) != EGL_TRUE) {
        LogEglError("eglInitialize(surfaceless)");
        return EGL_NO_DISPLAY;
    }
    // Kept only once it is initialised, so a failed start is tried afresh by the next context.
    display = candidate;
    return display;
}

// Both kinds of context must give real ES 3.1: compute shaders start there.
bool CheckEs31(const std::string& kind) {
    // Needs the new context current. 3.0 is refused, 3.1 and up pass; should the queries write
    // nothing, the zeros are refused too.
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 1)) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        Log::Error("GlContext: " + kind + " context is not OpenGL ES 3.1 (got " +
                   (version != nullptr ? version : "no version") + ")");
        return false;
    }
    return true;
}

// While a new context is being made, the caller's current one is released (window systems refuse
// two current contexts on a thread); if the new one fails, the caller's is made current again.
class CurrentRestorer {
public:
    CurrentRestorer() : m_previous(t_current) {}
    // Restores only when t_current was emptied on the way; a failure before that point left the
    // caller's context in place.
    ~CurrentRestorer() {
        if (!m_committed && m_previous != nullptr && t_current == nullptr) {
            m_previous->MakeCurrent();
        }
    }
    void Commit() { m_committed = true; }

private:
    GlContext* m_previous;
    bool m_committed = false;
};

} // namespace

// The state of one context, of either kind: a set `window` means SDL, otherwise the EGL fields are
// used. It can die half built, when a factory returns early, so its destructor checks each handle.
struct GlContext::Impl {
    std::uint64_t id = s_nextId.fetch_add(1);
    // Null until the GlContext constructor sets it, so an Impl that dies earlier does not take
    // itself for the current context.
    GlContext* owner = nullptr;

    // Window.
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;

    // Headless.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;

    // Both draw into an offscreen framebuffer of one format, so a window and a headless run
    // rasterise alike (the window's own buffer has another format, whose blending rounds
    // differently) and a frame reads back the same either way; a window copies it to its back
    // buffer to present.
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    int width = 0;
    int height = 0;
    bool software = false; // drawn by a CPU rasteriser
    // Syncs on the last batches waited for: each holds its batch's fence, so llvmpipe frees the
    // fence this many waits later instead of at the next batch (see FinishSoftwareDrawing).
    static constexpr std::size_t kHeldBatches = 8;
    std::deque<GLsync> heldBatches;

    // Syncs belong to the context, which has to be current here.
    void ReleaseHeldBatches() {
        for (GLsync sync : heldBatches) {
            glDeleteSync(sync);
        }
        heldBatches.clear();
    }

    bool IsWindow() const { return window != nullptr; }

    bool MakeCurrentRaw() {
        if (IsWindow()) {
            if (SDL_GL_MakeCurrent(window, sdlContext) != 0) {
                Log::Error(std::string("GlContext: SDL_GL_MakeCurrent failed: ") + SDL_GetError());
                return false;
            }
            return true;
        }
        // No surfaces are given: drawing goes to the framebuffer object, which is why
        // CreateHeadless asks for EGL_KHR_surfaceless_context.
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext) != EGL_TRUE) {
            LogEglError("eglMakeCurrent");
            return false;
        }
        return true;
    }

    // Does not touch t_current, so a caller who releases the tracked context has to clear it.
    void ReleaseCurrentRaw() {
        if (IsWindow()) {
            SDL_GL_MakeCurrent(window, nullptr);
        } else if (display != EGL_NO_DISPLAY) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }

    // Gives the two renderbuffers new storage under the same names, so their attachments hold, and
    // the old contents are lost. width and height change only on success, which lets Resize go
    // back to the old size. The offscreen framebuffer is left bound.
    bool AllocateFramebufferStorage(int w, int h) {
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
            Log::Error("GlContext: offscreen framebuffer of " + std::to_string(w) + "x" +
                       std::to_string(h) + " is not usable (status " + std::to_string(status) +
                       ")");
            return false;
        }
        width = w;
        height = h;
        return true;
    }

    bool CreateFramebuffer(int w, int h) {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        if (!AllocateFramebufferStorage(w, h)) {
            return false;
        }
        glViewport(0, 0, w, h);
        return true;
    }

    // A window's offscreen framebuffer follows the drawable's size (the user's resizes).
    bool FollowWindowSize() {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        // A minimised window may report 0, which is no usable size: the old buffer stays until
        // there is one.
        if (w < 1 || h < 1 || (w == width && h == height)) {
            return true;
        }
        return AllocateFramebufferStorage(w, h);
    }

    // Needs this context current, as the names would otherwise mean another context's objects.
    // Clearing `framebuffer` makes a second call do nothing.
    void DeleteFramebuffer() {
        ReleaseHeldBatches();
        if (framebuffer != 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &colorBuffer);
            glDeleteRenderbuffers(1, &depthBuffer);
            framebuffer = 0;
        }
    }

    ~Impl() {
        // GL objects are deleted by name only if this context is current on this thread; otherwise
        // they go with the context.
        const bool current = t_current == owner && owner != nullptr;
        if (IsWindow() || sdlContext != nullptr) {
            if (current) {
                DeleteFramebuffer();
                SDL_GL_MakeCurrent(window, nullptr);
            }
            // The context goes before the window it draws to.
            if (sdlContext != nullptr) {
                SDL_GL_DeleteContext(sdlContext);
            }
            if (window != nullptr) {
                SDL_DestroyWindow(window);
            }
        } else if (display != EGL_NO_DISPLAY) {
            if (current) {
                // The context's destruction would free them too; deleting keeps a shared
                // object namespace clean should the context ever be shared.
                DeleteFramebuffer();
            }
            if (eglContext != EGL_NO_CONTEXT) {
                // A context that is current on this thread is only destroyed once released.
                if (current || eglGetCurrentContext() == eglContext) {
                    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                }
                eglDestroyContext(display, eglContext);
            }
        }
        // Current() must not return a pointer to the context being destroyed.
        if (current) {
            t_current = nullptr;
        }
    }
};

// The context has to be current already, since glGetString asks it for its name. The answer is
// kept in `software`, so FinishSoftwareDrawing and FlushSoftwareDrawing need no string search.
GlContext::GlContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
    m_impl->owner = this;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_impl->software = renderer != nullptr && IsSoftwareRendererName(renderer);
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::CreateWindow(const std::string& title, int width,
                                                   int height) {
    if (width < 1 || height < 1) {
        Log::Error("GlContext: window size " + std::to_string(width) + "x" +
                   std::to_string(height) + " is not usable");
        return nullptr;
    }
    // Declared before `impl`, so on an early return it is destroyed after it: the half-made
    // context is gone before the caller's is made current again.
    CurrentRestorer restorer;
    auto impl = std::make_unique<Impl>();
    // SDL's video and its GL library stay loaded once started (SDL would unload the GL driver
    // with the last GL window), for the same reason the EGL display does: Mesa's drivers unload
    // leakily. SDL_Quit at the app's exit ends both.
    static bool s_videoStarted = false;
    if (!s_videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("GlContext: SDL video could not start: ") + SDL_GetError());
            return nullptr;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            Log::Error(std::string("GlContext: SDL found no OpenGL library: ") + SDL_GetError());
            // Undoes the video start, so the next call begins again from the same state.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        s_videoStarted = true;
    }

    // SDL reads these when it creates the window and the context, so they have to be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    impl->window = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (impl->window == nullptr) {
        Log::Error(std::string("GlContext: SDL_CreateWindow failed: ") + SDL_GetError());
        return nullptr;
    }
    // Whatever was current belongs to someone else; it is released so the new one can be made
    // current in any window system.
    if (t_current != nullptr) {
        t_current->m_impl->ReleaseCurrentRaw();
        // Tells CurrentRestorer that the caller's context was released and has to come back on
        // failure.
        t_current = nullptr;
    }
    impl->sdlContext = SDL_GL_CreateContext(impl->window);
    if (impl->sdlContext == nullptr) {
        Log::Error(std::string("GlContext: no OpenGL ES 3.1 context for the window: ") +
                   SDL_GetError());
        return nullptr;
    }
    if (!impl->MakeCurrentRaw() || !CheckEs31("window")) {
        return nullptr;
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    // On a high-DPI screen the drawable can have more pixels than the window's nominal size, so
    // the buffer is sized by the drawable, at least 1x1.
    SDL_GL_GetDrawableSize(impl->window, &drawableWidth, &drawableHeight);
    if (!impl->CreateFramebuffer(std::max(1, drawableWidth), std::max(1, drawableHeight))) {
        impl->ReleaseCurrentRaw();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Log::Info(std::string("GlContext: window on SDL video driver ") +
              (driver != nullptr ? driver : "?") + ", " + (renderer != nullptr ? renderer : "?"));
    // Applies to the current context. Without vsync the window still works, so this is only
    // logged.
    if (SDL_GL_SetSwapInterval(1) != 0) {
        Log::Info(std::string("GlContext: vsync unavailable: ") + SDL_GetError());
    }
    std::unique_ptr<GlContext> context(new GlContext(std::move(impl)));
    // Commit comes last, once t_current names the new context; until then a return brings back the
    // caller's.
    t_current = context.get();
    restorer.Commit();
    return context;
}

std::unique_ptr<GlContext> GlContext::CreateHeadless(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("GlContext: headless size " + std::to_string(width) + "x" +
                   std::to_string(height) + " is not usable");
        return nullptr;
    }
    CurrentRestorer restorer;
    auto impl = std::make_unique<Impl>();
    impl->display = AcquireDisplay();
    if (impl->display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    const char* extensions = eglQueryString(impl->display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        Log::Error("GlContext: the surfaceless display lacks EGL_KHR_surfaceless_context");
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound on this thread.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        LogEglError("eglBindAPI(OpenGL ES)");
        return nullptr;
    }

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // The call can succeed with no match, hence the count. A context can then be made without a
    // configuration where the extension allows it, as no EGL surface is used.
    if (eglChooseConfig(impl->display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1) {
        if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
            Log::Error("GlContext: the surfaceless display offers no OpenGL ES 3 configuration");
            return nullptr;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1,
                                        EGL_NONE};
    impl->eglContext = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->eglContext == EGL_NO_CONTEXT) {
        LogEglError("eglCreateContext(OpenGL ES 3.1)");
        return nullptr;
    }
    if (t_current != nullptr) {
        t_current->m_impl->ReleaseCurrentRaw();
        t_current = nullptr;
    }
    if (!impl->MakeCurrentRaw()) {
        return nullptr;
    }
    if (!CheckEs31("headless") || !impl->CreateFramebuffer(width, height)) {
        // The raw binding is undone here, as t_current does not name the new context yet.
        impl->ReleaseCurrentRaw();
        return nullptr;
    }
    std::unique_ptr<GlContext> context(new GlContext(std::move(impl)));
    t_current = context.get();
    restorer.Commit();
    return context;
}

bool GlContext::HeadlessAvailable() {
    // Tried once per process by making a real 16x16 context; threads that ask meanwhile wait for
    // the answer, which then stays.
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        GlContext* previous = t_current;
        {
            // The block ends the probe, which clears t_current, before the caller's context is
            // made current again.
            auto probe = CreateHeadless(16, 16);
            available = probe != nullptr;
            if (available) {
                Log::Info("GlContext: headless OpenGL ES 3.1 available (" + probe->Renderer() +
                          ")");
            } else {
                Log::Error("GlContext: no headless OpenGL ES 3.1 context; GPU work falls back "
                           "to the CPU");
            }
        }
        if (previous != nullptr) {
            previous->MakeCurrent();
        }
    });
    return available;
}

GlContext* GlContext::Current() {
    return t_current;
}

// Another current context is released first; if this one then cannot be bound, none is current and
// the other is not brought back. On success the offscreen framebuffer is bound, whatever was bound
// before.
bool GlContext::MakeCurrent() {
    if (t_current != nullptr && t_current != this) {
        t_current->m_impl->ReleaseCurrentRaw();
        t_current = nullptr;
    }
    if (!m_impl->MakeCurrentRaw()) {
        return false;
    }
    // Set before BindDefaultFramebuffer, which refuses a context that is not current.
    t_current = this;
    BindDefaultFramebuffer();
    return true;
}

// A window's buffer is fitted to the window here, so its size can change at this call. The
// viewport stays as it was.
void GlContext::BindDefaultFramebuffer() {
    if (t_current != this) {
        Log::Error("GlContext: BindDefaultFramebuffer on a context that is not current");
        return;
    }
    if (m_impl->IsWindow()) {
        m_impl->FollowWindowSize();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_impl->framebuffer);
}

void GlContext::FinishSoftwareDrawing() {
    if (t_current != this || !m_impl->software) {
        return;
    }
    glFinish();
    // A batch done before glFinish looked was not waited for under its lock: keep its fence
    // alive for a few batches more, long after its last thread has let go.
    m_impl->heldBatches.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    // After the ninth wait there are 9 syncs, one over kHeldBatches, so the oldest goes; from then
    // on 8 are held.
    if (m_impl->heldBatches.size() > Impl::kHeldBatches) {
        glDeleteSync(m_impl->heldBatches.front());
        m_impl->heldBatches.pop_front();
    }
}

// Hands the batch over without waiting for it, unlike FinishSoftwareDrawing.
void GlContext::FlushSoftwareDrawing() {
    if (t_current == this && m_impl->software) {
        glFlush();
    }
}

void GlContext::SwapBuffers() {
    if (!m_impl->IsWindow() || (t_current != this && !MakeCurrent())) {
        return;
    }
    const int w = m_impl->width;
    const int h = m_impl->height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_impl->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor box would cut the copy too. The test stays off afterwards.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    FinishSoftwareDrawing(); // the copy is a batch of its own
    SDL_GL_SwapWindow(m_impl->window);
    // Back to the offscreen buffer for reading and drawing, so the next frame does not go to the
    // window.
    glBindFramebuffer(GL_FRAMEBUFFER, m_impl->framebuffer);
}

// Asks the window itself, so after a resize this can differ from the offscreen buffer until
// BindDefaultFramebuffer next runs.
int GlContext::Width() const {
    if (m_impl->IsWindow()) {
        int w = 0;
        SDL_GL_GetDrawableSize(m_impl->window, &w, nullptr);
        return w;
    }
    return m_impl->width;
}

int GlContext::Height() const {
    if (m_impl->IsWindow()) {
        int h = 0;
        SDL_GL_GetDrawableSize(m_impl->window, nullptr, &h);
        return h;
    }
    return m_impl->height;
}

bool GlContext::Resize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("GlContext: cannot resize to " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    // Only asks SDL for the new size, in window units; the buffer follows at the next
    // BindDefaultFramebuffer. The headless path reallocates at once.
    if (m_impl->IsWindow()) {
        SDL_SetWindowSize(m_impl->window, width, height);
        return true;
    }
    if (t_current != this && !MakeCurrent()) {
        return false;
    }
    if (!m_impl->AllocateFramebufferStorage(width, height)) {
        // Put the old size back so the context stays usable.
        m_impl->AllocateFramebufferStorage(m_impl->width, m_impl->height);
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

bool GlContext::IsWindow() const {
    return m_impl->IsWindow();
}

// SDL numbers its windows from 1, so 0 means none.
std::uint32_t GlContext::WindowId() const {
    return m_impl->IsWindow() ? SDL_GetWindowID(m_impl->window) : 0;
}

std::string GlContext::Renderer() const {
    // glGetString answers for whichever context is current, so another one's name could come back;
    // IsSoftwareRasteriser is therefore false too while this one is not current.
    if (t_current != this) {
        return {};
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer != nullptr ? renderer : "";
}

bool GlContext::IsSoftwareRasteriser() const {
    return IsSoftwareRendererName(Renderer());
}

bool GlContext::IsSoftwareRendererName(const std::string& renderer) {
    // Hardware drivers name LLVM too (radeonsi compiles with it), so only the rasterisers' own
    // names count.
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "GDI Generic"}) {
        if (renderer.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> GlContext::ReadPixelsRgba() {
    if (t_current != this && !MakeCurrent()) {
        return {};
    }
    const int w = m_impl->width;
    const int h = m_impl->height;
    if (w < 1 || h < 1) {
        Log::Error("GlContext: nothing to read, the drawable is empty");
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(h));
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_impl->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Errors left by earlier calls are emptied out, so the one read below belongs to glReadPixels.
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLenum error = glGetError();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (error != GL_NO_ERROR) {
        Log::Error("GlContext: glReadPixels failed (GL error " + std::to_string(error) + ")");
        return {};
    }
    // GL reads bottom row first; images store the top row first.
    std::vector<std::uint8_t> row(rowBytes);
    // Swaps rows from both ends: with h = 5, rows 0 and 4, then 1 and 3; row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* top = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* bottom = pixels.data() + static_cast<std::size_t>(h - 1 - y) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    return pixels;
}

// Tells contexts apart even when a new one lies at the address of a deleted one.
std::uint64_t GlContext::Id() const {
    return m_impl->id;
}

} // namespace Engine
