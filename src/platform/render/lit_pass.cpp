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
    flags |= receiveShadows && shadowsOn && !material.unlit ? Flags::kShadows : 0;
    flags |= material.doubleSided ? Flags::kDoubleSided : 0;
    state.flags = flags;
    state.texture = material.texture.get();
    state.textureScale = material.textureScale;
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
    program.at = {at("u_viewProj"),  at("u_shadowMatrix"),   at("u_normalOffset"),
                  at("u_flags"),     at("u_cameraPosition"), at("u_sunDirection"),
                  at("u_sunColor"),  at("u_ambientSky"),     at("u_ambientGround"),
                  at("u_texture"),   at("u_textureScale"),   at("u_gridColor"),
                  at("u_grid"),      at("u_tintColor"),      at("u_tint"),
                  at("u_shadowMap"), at("u_shadowStrength"), at("u_shadowTexel")};
    return true;
}

bool LitPass::InitProgram() {
    std::string shadowFree = RenderShaders::kLitFragment;
    const std::size_t firstLine = shadowFree.find('\n') + 1;
    shadowFree.insert(firstLine, "#define SHADOW_FREE\n");
    m_inShadowFree = false;
    return Link(m_full, RenderShaders::kLitFragment, "lit") &&
           Link(m_shadowFree, shadowFree.c_str(), "lit without shadows");
}

void LitPass::DeleteGl() {
    glDeleteProgram(m_full.id);
    glDeleteProgram(m_shadowFree.id);
}

void LitPass::ForgetGl() {
    m_full.id = 0;
    m_shadowFree.id = 0;
}

void LitPass::Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
                    GLuint shadowMap, GLuint white) {
    SetupProgram(m_shadowFree, camera, viewProj, sun);
    SetupProgram(m_full, camera, viewProj, sun);
    m_inShadowFree = false;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white);
}

void LitPass::SetupProgram(const Program& program, const Camera& camera, const glm::mat4& viewProj,
                           const SunSetup& sun) const {
    const Uniforms& at = program.at;
    glUseProgram(program.id);
    glUniformMatrix4fv(at.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const glm::vec3 eye = camera.transform().position();
    glUniform3f(at.cameraPosition, eye.x, eye.y, eye.z);
    const Light* light = Light::main();
    if (light != nullptr) {
        const glm::vec3 direction = glm::normalize(light->transform().forward());
        const float k = std::max(light->intensity, 0.0f);
        glUniform3f(at.sunDirection, direction.x, direction.y, direction.z);
        glUniform3f(at.sunColor, light->color.r * k, light->color.g * k, light->color.b * k);
        const Color& sky = light->ambientSkyColor;
        const Color& ground = light->ambientGroundColor;
        glUniform3f(at.ambientSky, sky.r, sky.g, sky.b);
        glUniform3f(at.ambientGround, ground.r, ground.g, ground.b);
        glUniform1f(at.shadowStrength, std::clamp(light->shadowStrength, 0.0f, 1.0f));
    } else {
        // No sun: an even light that shows colours as they are.
        glUniform3f(at.sunDirection, 0.0f, -1.0f, 0.0f);
        glUniform3f(at.sunColor, 0.0f, 0.0f, 0.0f);
        glUniform3f(at.ambientSky, 1.0f, 1.0f, 1.0f);
        glUniform3f(at.ambientGround, 0.8f, 0.8f, 0.8f);
        glUniform1f(at.shadowStrength, 0.0f);
    }
    glUniformMatrix4fv(at.shadowMatrix, 1, GL_FALSE, glm::value_ptr(sun.shadowMatrix));
    glUniform1f(at.normalOffset, sun.normalOffset);
    glUniform1f(at.shadowTexel, sun.texel);
    glUniform1i(at.texture, 0);
    glUniform1i(at.shadowMap, 1);
}

void LitPass::UseSurface(const SurfaceState& state, const Material& material, GpuCache& cache,
                         bool shadowFree) {
    const bool free = shadowFree || (state.flags & Flags::kShadows) == 0;
    if (free != m_inShadowFree) {
        m_inShadowFree = free;
        glUseProgram(Current().id);
    }
    glUniform1i(Current().at.flags, state.flags);
    if ((state.flags & Flags::kTexture) != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.TextureFor(material.texture));
        glUniform2f(Current().at.textureScale, state.textureScale.x, state.textureScale.y);
    }
    if ((state.flags & Flags::kGrid) != 0) {
        const Color& c = state.grid.color;
        glUniform4f(Current().at.gridColor, c.r, c.g, c.b, c.a);
        glUniform2f(Current().at.grid, state.grid.spacing, state.grid.lineWidth);
    }
    if ((state.flags & Flags::kTint) != 0) {
        const Color& c = state.tint.color;
        glUniform4f(Current().at.tintColor, c.r, c.g, c.b, c.a);
        glUniform2f(Current().at.tint, state.tint.surfaceY, state.tint.depth);
    }
    if ((state.flags & Flags::kDoubleSided) != 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
}

} // namespace Engine
