/*
 * Draws every active camera's view, then the 2D overlays, and keeps the GL state this takes. The
 * public methods forward to one Impl, whose cache and culler serve both frames and offscreen
 * pictures. Render prepares GL, collects the drawables, culls and draws them per camera, adds the
 * overlays and hands the frame to the rasteriser's threads. EndFrame waits for those threads, so
 * safe-point work in between overlaps with the drawing. Without usable GL the same path still
 * culls, counts and fills the 2D batch.
 */
#include "platform/render/renderer.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera_pass.h"
#include "platform/render/frame_culling.h"
#include "platform/render/gl_context.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/image_io.h"
#include "platform/render/lit_pass.h"
#include "platform/render/overlay_pass.h"
#include "platform/render/render_gl.h"
#include "platform/render/ribbon.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/drawable.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/particle_system.h"
#include "platform/render/shadow_pass.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <cstring>

namespace Engine {

// Owns the frame's pieces and runs them in order; each pass keeps its own GL objects.
struct Renderer::Impl {
    GlContext* context = nullptr;
    std::uint64_t contextId = 0;
    bool saidNoGl = false;
    bool glReady = false;
    // Never cleared once set: a failed set-up is not tried again.
    bool glFailed = false;
    bool drawing = true;
    // The frame is with the CPU rasteriser's threads, not yet waited for (see EndFrame).
    bool handedOff = false;
    // A scene went this frame: the new one's large meshes are sent at the frame's end.
    bool sceneChanged = false;
    std::int64_t sentBeforeFrame = 0; // counted in the next frame's uploadBytes

    // Raw pointers, not owned: an overlay must be removed before it is destroyed.
    std::vector<Overlay*> overlays;
    Draw2D draw2D;
    FrameStats stats;

    GpuCache cache;
    FrameCuller culler;
    FrameStreams streams;
    LitPass lit;
    ShadowPass shadow;
    Ribbon ribbon;
    DrawKit kit{cache, streams, lit, shadow, ribbon, stats};

    explicit Impl(GlContext* target) : context(target) {
        if (context != nullptr) {
            contextId = context->Id();
        }
    }

    ~Impl() { ReleaseGl(); }

    int Width() const { return context != nullptr ? context->Width() : Screen::width(); }
    int Height() const { return context != nullptr ? context->Height() : Screen::height(); }

    // Goes by id, 0 meaning none, and so never reads through `context`. GL names belong to one
    // context; deleting ours while another is current would hit that one's objects.
    bool OurContextCurrent() const {
        const GlContext* current = GlContext::Current();
        return current != nullptr && contextId != 0 && current->Id() == contextId;
    }

    // Makes GL usable, setting it up on first use. A failed MakeCurrent is not remembered, so the
    // next call tries again; a failed InitGl sets glFailed, and later calls stop at the first
    // check.
    bool PrepareGl() {
        if (context == nullptr || glFailed) {
            if (!saidNoGl) {
                Log::Info(context == nullptr
                              ? "Renderer: no GL context; frames are culled but not drawn"
                              : "Renderer: GL set-up failed; frames are culled but not drawn");
                saidNoGl = true;
            }
            return false;
        }
        if (!OurContextCurrent() && !context->MakeCurrent()) {
            return false;
        }
        if (!glReady && !InitGl()) {
            glFailed = true;
            ReleaseGl();
            // Runs once more only to log the failure: glFailed is now set, so the first branch
            // returns false and the recursion ends there.
            return PrepareGl();
        }
        return true;
    }

    // glReady is set only at the very end, so a failure half-way leaves GlLive false, and
    // PrepareGl then releases what was already made.
    bool InitGl() {
        const bool litLinked = lit.InitProgram();
        const bool depthLinked = shadow.InitProgram();
        const bool streamLinked = streams.InitProgram();
        if (!litLinked || !depthLinked || !streamLinked) {
            return false;
        }
        streams.InitBuffers();
        cache.CreateWhite();
        if (!shadow.InitMap(*context)) {
            return false;
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Log::Error("Renderer: GL error " + GlErrorText(error) + " during set-up");
            return false;
        }
        glReady = true;
        return true;
    }

    // Deletes the objects if their context is current and drops their names in either case, so
    // that no stale name is used later. PrepareGl also calls this after a half-finished set-up, so
    // each piece must cope with objects it never made.
    void ReleaseGl() {
        if (OurContextCurrent()) {
            cache.DeleteGl();
            lit.DeleteGl();
            shadow.DeleteGl();
            streams.DeleteGl();
        }
        // Without our context current the objects die with the context itself.
        cache.ForgetGl();
        lit.ForgetGl();
        shadow.ForgetGl();
        streams.ForgetGl();
        glReady = false;
    }

    // Only asks, unlike PrepareGl, which may switch the context or set GL up.
    bool GlLive() const { return glReady && OurContextCurrent(); }

    void Simulate(float deltaTime) {
        for (Drawable* drawable : Drawable::All()) {
            if (auto* system = dynamic_cast<ParticleSystem*>(drawable);
                system != nullptr && system->isActiveAndEnabled()) {
                system->Simulate(deltaTime);
            }
        }
    }

    // The picture one camera sees, drawn into an offscreen target of its own.
    TexturePtr Picture(Camera& camera, int width, int height) {
        // Checked first, so the aspect ratio never divides by zero and the pixel buffer stays
        // within 4096 * 4096 * 4 bytes, 64 MiB.
        if (width < 1 || height < 1 || width > 4096 || height > 4096) {
            Log::Error("Renderer: a picture of " + std::to_string(width) + "x" +
                       std::to_string(height) + " is not drawn (1 to 4096 on a side)");
            return nullptr;
        }
        // PrepareGl logs these cases only once; here every refused picture gets its message.
        if (context == nullptr || glFailed) {
            Log::Error("Renderer: no GL context to draw a picture with");
            return nullptr;
        }
        if (!PrepareGl()) {
            return nullptr;
        }
        // The last frame may still be with the rasteriser's threads, so they finish before another
        // target is set up.
        context->FinishSoftwareDrawing();
        GLuint framebuffer = 0;
        GLuint buffers[2] = {0, 0};
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  buffers[1]);
        TexturePtr picture;
        // An incomplete target leaves `picture` null but still reaches the clean-up below, so both
        // outcomes free the framebuffer and its buffers.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Renderer: no offscreen target of " + std::to_string(width) + "x" +
                       std::to_string(height) + " for a picture");
        } else {
            picture = DrawPicture(camera, framebuffer, width, height);
        }
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, buffers);
        context->BindDefaultFramebuffer();
        glBindVertexArray(0);
        glUseProgram(0);
        return picture;
    }

    TexturePtr DrawPicture(Camera& camera, GLuint framebuffer, int width, int height) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        // Collect and Cull get false here where Render passes true: a picture must leave the
        // frame's visibility as it was.
        culler.Collect(false, cache, GlLive());
        const glm::mat4 viewProj = culler.Cull(camera, aspect, false);
        DrawCamera(kit, camera, viewProj, aspect, culler,
                   DrawTarget{*context, framebuffer, true, width, height});
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        // Rows of four-byte pixels are already multiples of 4, so this alignment adds no padding
        // and rowBytes matches what GL writes: a width of 3 gives 12 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL reads the bottom row first; pictures keep the top row first.
        std::vector<std::uint8_t> row(rowBytes);
        // Swaps rows from the outside in. With height 5, row 0 trades with 4 and row 1 with 3; the
        // middle row 2 is already in place.
        for (int y = 0; y < height / 2; ++y) {
            std::uint8_t* top = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
            std::uint8_t* bottom =
                pixels.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
            std::memcpy(row.data(), top, rowBytes);
            std::memcpy(top, bottom, rowBytes);
            std::memcpy(bottom, row.data(), rowBytes);
        }
        return Texture::Create(width, height, std::move(pixels),
                               "Picture of " + camera.gameObject().name());
    }

    void Render() {
        // Cleared before anything is counted. Uploads made at the last frame's end are then
        // carried in and their counter reset, so they count once.
        stats = {};
        stats.uploadBytes = sentBeforeFrame;
        sentBeforeFrame = 0;
        // With drawing off, PrepareGl is not even called, so such a frame sets up no GL.
        const bool gl = drawing && PrepareGl();
        const int width = std::max(1, Width());
        const int height = std::max(1, Height());
        const float aspect = static_cast<float>(width) / static_cast<float>(height);

        culler.Collect(true, cache, GlLive());
        // The list is a fresh copy, so sorting it leaves the registry alone. The stable sort keeps
        // cameras of equal depth in registry order, so which one draws on top does not depend on
        // the sort.
        std::vector<Camera*> cameras = Camera::allCameras();
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        stats.cameras = static_cast<int>(cameras.size());

        if (gl) {
            context->BindDefaultFramebuffer();
            glViewport(0, 0, width, height);
            if (cameras.empty()) {
                // Nothing looks at the scene: a black screen, as engines show it.
                glDisable(GL_SCISSOR_TEST);
                // glClear obeys the depth mask as it does the scissor test; with the mask off, the
                // old depth values would stay.
                glDepthMask(GL_TRUE);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | kClearDepth);
            }
        }
        bool overlaysBuilt = false;
        // Passed to each camera's draw and called again after the loop; the flag lets only the
        // first call through. The call after the loop does the work when there is no camera or no
        // GL.
        const auto buildOverlays = [&] {
            if (!overlaysBuilt) {
                overlaysBuilt = true;
                BuildOverlays(width, height);
            }
        };
        for (Camera* camera : cameras) {
            const glm::mat4 viewProj = culler.Cull(*camera, aspect, true);
            if (gl) {
                DrawCamera(kit, *camera, viewProj, aspect, culler,
                           DrawTarget{*context, 0, false, width, height}, buildOverlays);
            }
        }
        // Counted after the last camera, so a drawable seen by two cameras adds 1, not 2.
        for (const FrameItem& item : culler.items()) {
            stats.visible += item.drawable->isVisible() ? 1 : 0;
        }
        buildOverlays();
        DrawOverlays(gl, width, height);
    }

    // The large meshes of a scene loaded at this frame's safe point (a reloaded level's plane takes
    // back the last one's copy and compares every vertex): measured and sent while the rasteriser
    // still draws the frame, not in the new scene's first frame. What changes before that frame
    // is sent then, as any change is.
    void SendLargeMeshes() {
        if (!drawing || !GlLive()) {
            return;
        }
        for (Drawable* drawable : Drawable::All()) {
            auto* renderer = dynamic_cast<MeshRenderer*>(drawable);
            if (renderer == nullptr || !renderer->isActiveAndEnabled()) {
                continue;
            }
            const MeshPtr mesh = renderer->sharedMesh();
            if (!mesh || mesh->triangles().size() / 3 < MeshTiles::kMinTriangles) {
                continue;
            }
            MeshEntry& entry = cache.EntryFor(mesh, true);
            if (entry.drawable) {
                // Adds up over the meshes until the next Render moves the sum into its stats.
                sentBeforeFrame += static_cast<std::int64_t>(cache.UploadMesh(*mesh, entry));
            }
        }
    }

    // The overlays' 2D lists: no GL, so made while the rasteriser draws the first shadow map.
    void BuildOverlays(int width, int height) {
        draw2D.Begin(width, height);
        // The copy lets overlays be added or removed during the loop without upsetting it. One
        // added meanwhile is first drawn next frame; one removed before its turn is skipped, as
        // its pointer may already dangle.
        const std::vector<Overlay*> snapshot = overlays;
        for (Overlay* overlay : snapshot) {
            // One overlay may remove another while drawing.
            if (std::find(overlays.begin(), overlays.end(), overlay) != overlays.end()) {
                overlay->DrawOverlay(draw2D);
            }
        }
    }

    void DrawOverlays(bool gl, int width, int height) {
        if (gl) {
            DrawBatch2D(draw2D, width, height, *context, streams, cache, stats);
            glBindVertexArray(0);
            glUseProgram(0);
            // Hands the frame over without waiting; handedOff tells EndFrame that there is
            // something to wait for.
            context->FlushSoftwareDrawing();
            handedOff = true;
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR) {
                Log::Error("Renderer: GL error " + GlErrorText(error) + " in a frame");
            }
        }
    }
};

Renderer::Renderer(GlContext* context) : m_impl(std::make_unique<Impl>(context)) {}

Renderer::~Renderer() = default;

// Stays true until a set-up has failed, so before the first one it only says that a context was
// given.
bool Renderer::hasGl() const {
    return m_impl->context != nullptr && !m_impl->glFailed;
}

void Renderer::SetDrawing(bool drawing) {
    m_impl->drawing = drawing;
}

bool Renderer::drawing() const {
    return m_impl->drawing;
}

int Renderer::width() const {
    return std::max(1, m_impl->Width());
}

int Renderer::height() const {
    return std::max(1, m_impl->Height());
}

// Adding an overlay twice keeps its first place. To move it to the end, and so on top, remove it
// and add it again.
void Renderer::AddOverlay(Overlay& overlay) {
    if (std::find(m_impl->overlays.begin(), m_impl->overlays.end(), &overlay) ==
        m_impl->overlays.end()) {
        m_impl->overlays.push_back(&overlay);
    }
}

void Renderer::RemoveOverlay(Overlay& overlay) {
    std::erase(m_impl->overlays, &overlay);
}

const Draw2D& Renderer::draw2D() const {
    return m_impl->draw2D;
}

std::vector<std::uint8_t> Renderer::ReadPixels() {
    if (m_impl->context == nullptr) {
        Log::Error("Renderer: no GL context to read pixels from");
        return {};
    }
    return m_impl->context->ReadPixelsRgba();
}

bool Renderer::SaveScreenshotPng(const std::string& path) {
    std::vector<std::uint8_t> pixels = ReadPixels();
    // Past this check the context is known to be there, since ReadPixels returns nothing without
    // one; the size below relies on that.
    if (pixels.empty()) {
        Log::Error("Renderer: no frame to save as " + path);
        return false;
    }
    // The frame is opaque whatever blending left in its alpha.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    const int w = m_impl->context->Width();
    const int h = m_impl->context->Height();
    if (!ImageFile::SavePng(path, w, h, pixels)) {
        return false;
    }
    Log::Info("Renderer: screenshot " + std::to_string(w) + "x" + std::to_string(h) +
              " written to " + path);
    return true;
}

TexturePtr Renderer::RenderToTexture(Camera& camera, int width, int height) {
    return m_impl->Picture(camera, width, height);
}

const Renderer::FrameStats& Renderer::lastFrame() const {
    return m_impl->stats;
}

int Renderer::cachedMeshCount() const {
    return m_impl->cache.meshCount();
}

int Renderer::cachedTextureCount() const {
    return m_impl->cache.textureCount();
}

void Renderer::LateFrame(float deltaTime) {
    m_impl->Simulate(deltaTime);
}

void Renderer::Render() {
    m_impl->Render();
}

void Renderer::SafePoint() {
    m_impl->cache.Sweep(m_impl->GlLive());
}

// Sweeps at once, so the GPU copies of meshes that died with the scene are released before new
// ones are sent. The flag waits for the next EndFrame.
void Renderer::SceneUnloaded(Scene& /*scene*/) {
    m_impl->cache.Sweep(m_impl->GlLive());
    m_impl->sceneChanged = true;
}

// The rasteriser's threads draw the frame while the safe point runs, and a scene load with it:
// the new level is built, and its large meshes sent, in time the main thread would spend waiting.
void Renderer::EndFrame() {
    if (m_impl->sceneChanged) {
        m_impl->sceneChanged = false;
        m_impl->SendLargeMeshes();
    }
    if (m_impl->handedOff) {
        m_impl->handedOff = false;
        m_impl->context->FinishSoftwareDrawing();
    }
}

} // namespace Engine
