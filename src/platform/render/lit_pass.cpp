/*
 * Runs the lit shader in up to three kinds of program: the full one, one without shadows, and ones
 * built on demand for a single set of flags. StateOf reduces a material to a SurfaceState;
 * UseSurface later picks a program for that state and sends its uniforms and textures. Setup comes
 * first in a frame, because it stores the view that each program needs, including those linked
 * afterwards. m_current mirrors the program in use in GL, so a switch happens only when the choice
 * differs.
 */
#include "platform/render/lit_pass.h"

#include "platform/core/transform.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_shaders.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/shadow_pass.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace Engine {

namespace Flags = RenderShaders;

SurfaceState StateOf(const Material& material, bool receiveShadows, bool shadowsOn) {
    SurfaceState state;
    int flags = 0;
    flags |= material.vertexColors ? Flags::kVertexColors : 0;
    flags |= material.unlit ? Flags::kUnlit : 0;
    flags |= material.flatShading ? Flags::kFlat : 0;
    flags |= material.texture ? Flags::kTexture : 0;
    flags |= material.grid.enabled ? Flags::kGrid : 0;
    flags |= material.depthTint.enabled ? Flags::kTint : 0;
    // An unlit surface never gets the shadow flag, so it can be drawn by the program without
    // shadows.
    flags |= receiveShadows && shadowsOn && !material.unlit ? Flags::kShadows : 0;
    flags |= material.doubleSided ? Flags::kDoubleSided : 0;
    state.flags = flags;
    // A bare pointer that keeps nothing alive; the material still owns the texture.
    state.texture = material.texture.get();
    state.textureScale = material.textureScale;
    // Settings of a disabled grid or tint stay at their defaults, so two materials that differ
    // only there give the same state.
    if (material.grid.enabled) {
        state.grid = material.grid;
    }
    if (material.depthTint.enabled) {
        state.tint = material.depthTint;
    }
    return state;
}

bool LitPass::Link(Program& program, const char* fragment, const char* name) {
    program.id = LinkProgram(RenderShaders::kLitVertex, fragment, name);
    if (program.id == 0) {
        return false;
    }
    auto at = [&program](const char* uniform) { return glGetUniformLocation(program.id, uniform); };
    // Filled by position, so this order must match the fields of Uniforms. A uniform the linker
    // dropped gets location -1, which glUniform calls ignore.
    program.at = {at("u_viewProj"),  at("u_shadowMatrix"),   at("u_normalOffset"),
                  at("u_flags"),     at("u_cameraPosition"), at("u_sunDirection"),
                  at("u_sunColor"),  at("u_ambientSky"),     at("u_ambientGround"),
                  at("u_texture"),   at("u_textureScale"),   at("u_gridColor"),
                  at("u_grid"),      at("u_tintColor"),      at("u_tint"),
                  at("u_shadowMap"), at("u_shadowStrength"), at("u_shadowTexel")};
    return true;
}

namespace {

// The lit fragment program with `defines` after its version line.
std::string LitFragmentWith(const std::string& defines) {
    std::string source = RenderShaders::kLitFragment;
    // GLSL ES wants the version directive first, so the defines go in just after the first
    // newline. They must end with a newline of their own, or the next source line would join the
    // last define.
    source.insert(source.find('\n') + 1, defines);
    return source;
}

} // namespace

// Both shared programs must link; if the full one fails, the second is not tried.
bool LitPass::InitProgram() {
    m_current = &m_full;
    return Link(m_full, RenderShaders::kLitFragment, "lit") &&
           Link(m_shadowFree, LitFragmentWith("#define SHADOW_FREE\n").c_str(),
                "lit without shadows");
}

void LitPass::DeleteGl() {
    glDeleteProgram(m_full.id);
    glDeleteProgram(m_shadowFree.id);
    for (const auto& own : m_own) {
        glDeleteProgram(own.second.id);
    }
    ForgetGl();
}

// Makes no GL calls, so it also serves when the context is already lost. Flags that failed to link
// are forgotten too and get another try. m_current must leave m_own, whose programs are gone.
void LitPass::ForgetGl() {
    m_full.id = 0;
    m_shadowFree.id = 0;
    m_own.clear();
    m_ownFailed.clear();
    m_current = &m_full;
}

void LitPass::Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
                    GLuint shadowMap, GLuint white) {
    View view;
    view.viewProj = viewProj;
    view.shadowMatrix = sun.shadowMatrix;
    view.eye = camera.transform().position();
    if (const Light* light = Light::main()) {
        // A negative intensity counts as 0, so the sun can't take light away. Only the sun's
        // colour is scaled: 0.5 at intensity 2 gives 1.0, while both ambient colours go in as they
        // are.
        const float k = std::max(light->intensity, 0.0f);
        view.sunDirection = glm::normalize(light->transform().forward());
        view.sunColor = {light->color.r * k, light->color.g * k, light->color.b * k};
        view.ambientSky = {light->ambientSkyColor.r, light->ambientSkyColor.g,
                           light->ambientSkyColor.b};
        view.ambientGround = {light->ambientGroundColor.r, light->ambientGroundColor.g,
                              light->ambientGroundColor.b};
        view.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
    } // else no sun: an even light that shows colours as they are
    view.normalOffset = sun.normalOffset;
    view.shadowTexel = sun.texel;
    // Kept for OwnProgram, which may link a program in the middle of the frame and has to give it
    // the same view.
    m_view = view;
    // Uniforms belong to their program, so each one needs the new view. The full program goes last
    // because SetupProgram leaves its program in use, which makes m_current true below.
    for (const auto& own : m_own) {
        SetupProgram(own.second);
    }
    SetupProgram(m_shadowFree);
    SetupProgram(m_full);
    m_current = &m_full;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    // Unit 0 is left active with the white texture, so an untextured surface has something valid
    // bound there.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white);
}

void LitPass::SetupProgram(const Program& program) const {
    const Uniforms& at = program.at;
    const View& view = m_view;
    glUseProgram(program.id);
    glUniformMatrix4fv(at.viewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniform3f(at.cameraPosition, view.eye.x, view.eye.y, view.eye.z);
    glUniform3f(at.sunDirection, view.sunDirection.x, view.sunDirection.y, view.sunDirection.z);
    glUniform3f(at.sunColor, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    glUniform3f(at.ambientSky, view.ambientSky.r, view.ambientSky.g, view.ambientSky.b);
    glUniform3f(at.ambientGround, view.ambientGround.r, view.ambientGround.g, view.ambientGround.b);
    glUniform1f(at.shadowStrength, view.shadowStrength);
    glUniformMatrix4fv(at.shadowMatrix, 1, GL_FALSE, glm::value_ptr(view.shadowMatrix));
    glUniform1f(at.normalOffset, view.normalOffset);
    glUniform1f(at.shadowTexel, view.shadowTexel);
    // Samplers take texture unit numbers, not texture names: 0 for the surface's texture and 1 for
    // the shadow map, as Setup binds them.
    glUniform1i(at.texture, 0);
    glUniform1i(at.shadowMap, 1);
}

// Finds the program made for exactly these flags, or links it at first use. Returns null when
// linking fails, and the caller then falls back to the shared program without shadows.
const LitPass::Program* LitPass::OwnProgram(int flags) {
    for (const auto& own : m_own) {
        if (own.first == flags) {
            return &own.second;
        }
    }
    // A failed set of flags is remembered, so it isn't compiled and logged again at each draw.
    if (std::find(m_ownFailed.begin(), m_ownFailed.end(), flags) != m_ownFailed.end()) {
        return nullptr;
    }
    Program program;
    const std::string source =
        LitFragmentWith("#define SHADOW_FREE\n#define FLAGS " + std::to_string(flags) + "\n");
    if (!Link(program, source.c_str(), ("lit for flags " + std::to_string(flags)).c_str())) {
        m_ownFailed.push_back(flags);
        return nullptr;
    }
    const Program& own = m_own.emplace_back(flags, program).second;
    SetupProgram(own);
    m_current = &own; // SetupProgram left it in use
    return &own;
}

// `material` must be the one `state` was made from: the flags and numbers come from the state, the
// texture from the material.
void LitPass::UseSurface(const SurfaceState& state, const Material& material, GpuCache& cache,
                         LitProgram choice) {
    // Own drops shadows even when the state asks for them; otherwise only the shadow flag decides.
    const bool free = choice == LitProgram::Own || (state.flags & Flags::kShadows) == 0;
    const Program* program = free ? &m_shadowFree : &m_full;
    if (choice == LitProgram::Own) {
        // The shadow bit is masked off so that states differing only in it share one program.
        if (const Program* own = OwnProgram(state.flags & ~Flags::kShadows)) {
            program = own;
        }
    }
    if (program != m_current) {
        m_current = program;
        glUseProgram(program->id);
    }
    const Program& current = *program;
    // Sent for each surface, since the shared programs branch on it and still hold the previous
    // surface's flags.
    glUniform1i(current.at.flags, state.flags);
    if ((state.flags & Flags::kTexture) != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.TextureFor(material.texture));
        glUniform2f(current.at.textureScale, state.textureScale.x, state.textureScale.y);
    }
    if ((state.flags & Flags::kGrid) != 0) {
        const Color& c = state.grid.color;
        glUniform4f(current.at.gridColor, c.r, c.g, c.b, c.a);
        glUniform2f(current.at.grid, state.grid.spacing, state.grid.lineWidth);
    }
    if ((state.flags & Flags::kTint) != 0) {
        const Color& c = state.tint.color;
        glUniform4f(current.at.tintColor, c.r, c.g, c.b, c.a);
        glUniform2f(current.at.tint, state.tint.surfaceY, state.tint.depth);
    }
    // Culling is set both ways each time, because GL keeps whatever the last surface chose.
    if ((state.flags & Flags::kDoubleSided) != 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
}

} // namespace Engine
