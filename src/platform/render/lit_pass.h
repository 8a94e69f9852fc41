#pragma once
// The lit program meshes are drawn with: the sun, the sky and ground ambient, the shadow map,
// and each material's surface (texture, grid, depth tint, faces). Internal to the renderer (it
// includes GL).

#include "platform/render/scene/material.h"

#include <GLES3/gl3.h>
#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <utility>
#include <vector>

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

// Which lit program draws a surface. A CPU rasteriser runs every branch of a program on every
// pixel, whatever the flags skip: the shadow-free program leaves the shadow lookup out, and a
// surface's own program (shadow-free, compiled for its flags when first asked for) leaves out
// every branch they skip. Own programs are for the few surfaces that cover most of the screen.
enum class LitProgram { Shared, Own };

class LitPass {
public:
    bool InitProgram();
    void DeleteGl();
    void ForgetGl();

    // Every program with the camera's view and the scene's light; `shadowMap` on unit 1. Leaves
    // the shadowed program in use.
    void Setup(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun,
               GLuint shadowMap, GLuint white);
    // A surface that takes no shadow is drawn with the shadow-free program, unless `program`
    // asks for its own; `Own` is for pixels where no shadow can fall. Falls back to the
    // shadow-free program when an own program does not link.
    void UseSurface(const SurfaceState& state, const Material& material, GpuCache& cache,
                    LitProgram program = LitProgram::Shared);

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
    // What every program reads of the camera and the light, kept for programs linked later in
    // the pass.
    struct View {
        glm::mat4 viewProj{1.0f};
        glm::mat4 shadowMatrix{1.0f};
        glm::vec3 eye{0.0f};
        glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
        glm::vec3 sunColor{0.0f};
        glm::vec3 ambientSky{1.0f};
        glm::vec3 ambientGround{0.8f};
        float shadowStrength = 0.0f;
        float normalOffset = 0.0f;
        float shadowTexel = 0.0f;
    };
    static bool Link(Program& program, const char* fragment, const char* name);
    void SetupProgram(const Program& program) const;
    // The surface's own program, linked on first use; null when it does not link.
    const Program* OwnProgram(int flags);

    Program m_full;
    Program m_shadowFree;
    std::deque<std::pair<int, Program>> m_own; // by flags; kept in place as it grows
    std::vector<int> m_ownFailed;
    const Program* m_current = &m_full;
    View m_view;
};

} // namespace Engine
