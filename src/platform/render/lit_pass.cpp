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

bool LitPass::InitProgram() {
    m_program = LinkProgram(RenderShaders::kLitVertex, RenderShaders::kLitFragment, "lit");
    if (m_program == 0) {
        return false;
    }
    auto at = [this](const char* name) { return glGetUniformLocation(m_program, name); };
    m_at = {at("u_viewProj"),       at("u_shadowMatrix"), at("u_normalOffset"), at("u_flags"),
            at("u_cameraPosition"), at("u_sunDirection"), at("u_sunColor"),     at("u_ambientSky"),
            at("u_ambientGround"),  at("u_texture"),      at("u_textureScale"), at("u_gridColor"),
            at("u_grid"),           at("u_tintColor"),    at("u_tint"),         at("u_shadowMap"),
            at("u_shadowStrength"), at("u_shadowTexel")};
    return true;
}

void LitPass::DeleteGl() {
    glDeleteProgram(m_program);
}

void LitPass::ForgetGl() {
    m_program = 0;
}

void LitPass::Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
                    GLuint shadowMap, GLuint white) const {
    glUseProgram(m_program);
    glUniformMatrix4fv(m_at.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const glm::vec3 eye = camera.transform().position();
    glUniform3f(m_at.cameraPosition, eye.x, eye.y, eye.z);
    const Light* light = Light::main();
    if (light != nullptr) {
        const glm::vec3 direction = glm::normalize(light->transform().forward());
        const float k = std::max(light->intensity, 0.0f);
        glUniform3f(m_at.sunDirection, direction.x, direction.y, direction.z);
        glUniform3f(m_at.sunColor, light->color.r * k, light->color.g * k, light->color.b * k);
        const Color& sky = light->ambientSkyColor;
        const Color& ground = light->ambientGroundColor;
        glUniform3f(m_at.ambientSky, sky.r, sky.g, sky.b);
        glUniform3f(m_at.ambientGround, ground.r, ground.g, ground.b);
        glUniform1f(m_at.shadowStrength, std::clamp(light->shadowStrength, 0.0f, 1.0f));
    } else {
        // No sun: an even light that shows colours as they are.
        glUniform3f(m_at.sunDirection, 0.0f, -1.0f, 0.0f);
        glUniform3f(m_at.sunColor, 0.0f, 0.0f, 0.0f);
        glUniform3f(m_at.ambientSky, 1.0f, 1.0f, 1.0f);
        glUniform3f(m_at.ambientGround, 0.8f, 0.8f, 0.8f);
        glUniform1f(m_at.shadowStrength, 0.0f);
    }
    glUniformMatrix4fv(m_at.shadowMatrix, 1, GL_FALSE, glm::value_ptr(sun.shadowMatrix));
    glUniform1f(m_at.normalOffset, sun.normalOffset);
    glUniform1f(m_at.shadowTexel, sun.texel);
    glUniform1i(m_at.texture, 0);
    glUniform1i(m_at.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white);
}

void LitPass::UseSurface(const SurfaceState& state, const Material& material,
                         GpuCache& cache) const {
    glUniform1i(m_at.flags, state.flags);
    if ((state.flags & Flags::kTexture) != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, cache.TextureFor(material.texture));
        glUniform2f(m_at.textureScale, state.textureScale.x, state.textureScale.y);
    }
    if ((state.flags & Flags::kGrid) != 0) {
        const Color& c = state.grid.color;
        glUniform4f(m_at.gridColor, c.r, c.g, c.b, c.a);
        glUniform2f(m_at.grid, state.grid.spacing, state.grid.lineWidth);
    }
    if ((state.flags & Flags::kTint) != 0) {
        const Color& c = state.tint.color;
        glUniform4f(m_at.tintColor, c.r, c.g, c.b, c.a);
        glUniform2f(m_at.tint, state.tint.surfaceY, state.tint.depth);
    }
    if ((state.flags & Flags::kDoubleSided) != 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
}

} // namespace Engine
