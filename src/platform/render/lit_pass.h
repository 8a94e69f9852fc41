#pragma once
// The lit program meshes are drawn with: the sun, the sky and ground ambient, the shadow map,
// and each material's surface (texture, grid, depth tint, faces). Internal to the renderer (it
// includes GL).

#include "platform/render/scene/material.h"

#include <GLES3/gl3.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace Engine {

class Camera;
class GpuCache;
class Texture;
struct SunSetup;

// What a mesh draws with apart from its colour: renderers that agree on it share a batch.
struct SurfaceState {
    int flags = 0;
    const Texture* texture = nullptr;
    glm::vec2 textureScale{1.0f};
    Material::Grid grid;
    Material::DepthTint tint;
    bool operator==(const SurfaceState&) const = default;
};

SurfaceState StateOf(const Material& material, bool receiveShadows, bool shadowsOn);

class LitPass {
public:
    bool InitProgram();
    void DeleteGl();
    void ForgetGl();

    // Both programs with the camera's view and the scene's light; `shadowMap` on unit 1. Leaves
    // the shadowed program in use.
    void Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
               GLuint shadowMap, GLuint white);
    // A surface that takes no shadow, or `shadowFree` (drawn where no shadow can fall), is drawn
    // with the program that never reads the shadow map: a CPU rasteriser pays the lookup on
    // every pixel even where the flags skip it.
    void UseSurface(const SurfaceState& state, const Material& material, GpuCache& cache,
                    bool shadowFree = false);

private:
    struct Uniforms {
        GLint viewProj, shadowMatrix, normalOffset, flags, cameraPosition, sunDirection, sunColor,
            ambientSky, ambientGround, texture, textureScale, gridColor, grid, tintColor, tint,
            shadowMap, shadowStrength, shadowTexel;
    };
    struct Program {
        GLuint id = 0;
        Uniforms at{};
    };
    static bool Link(Program& program, const char* fragment, const char* name);
    void SetupProgram(const Program& program, const Camera& camera, const glm::mat4& viewProj,
                      const SunSetup& sun) const;

    const Program& Current() const { return m_inShadowFree ? m_shadowFree : m_full; }

    Program m_full;
    Program m_shadowFree;
    bool m_inShadowFree = false;
};

} // namespace Engine
