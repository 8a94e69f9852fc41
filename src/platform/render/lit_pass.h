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

    // The program with the camera's view and the scene's light; `shadowMap` on unit 1.
    void Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
               GLuint shadowMap, GLuint white) const;
    void UseSurface(const SurfaceState& state, const Material& material, GpuCache& cache) const;

private:
    GLuint m_program = 0;
    struct Uniforms {
        GLint viewProj, shadowMatrix, normalOffset, flags, cameraPosition, sunDirection, sunColor,
            ambientSky, ambientGround, texture, textureScale, gridColor, grid, tintColor, tint,
            shadowMap, shadowStrength, shadowTexel;
    } m_at{};
};

} // namespace Engine
