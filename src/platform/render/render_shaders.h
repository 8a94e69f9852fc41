/*
 * Holds the GLSL sources for three jobs: lit meshes, depth-only meshes, and streamed geometry. The
 * lit and depth programs read the same instance matrices and so can share one instance buffer,
 * while stream vertices arrive already placed. The flag and mode constants are repeated as plain
 * numbers inside the GLSL, so changing one means changing both sides. Flags are bits that combine;
 * a stream mode is a single choice.
 */
#pragma once
// The renderer's GLSL ES 3.00 programs. Internal to the renderer.

namespace Engine::RenderShaders {

// Material flags, shared by the C++ side and the shaders.
inline constexpr int kVertexColors = 1;
// Leaves out sun, ambient and shadow, but texture, grid and tint still apply.
inline constexpr int kUnlit = 2;
// Takes the normal from screen derivatives of the world position, giving one per triangle, and
// turns it towards the camera. The vertex normal is then unused and kDoubleSided has no effect.
inline constexpr int kFlat = 4;
inline constexpr int kTexture = 8;
// Lines lie at multiples of the spacing in world x and z: with spacing 1, x = 0.995 is 0.005 from
// a line. They fade out as a pixel grows from a quarter to half of the spacing, and on slopes as
// the normal's y falls from 0.9 to 0.6.
inline constexpr int kGrid = 16;
// Blended after lighting, so the tint colour itself is not shaded. With the surface at 2 and full
// depth 4, a point at height 0 gets half of the tint's alpha.
inline constexpr int kTint = 32;
// Dims the sun term alone, so ambient light remains in shadow. It does nothing together with
// kUnlit or in the SHADOW_FREE variant.
inline constexpr int kShadows = 64;
// Flips the normal on back faces, so that the side facing away from the winding is lit by its own
// direction.
inline constexpr int kDoubleSided = 128;

// Stream modes: lines, particles and the 2D batch.
inline constexpr int kStreamTextured = 0;
// Softens only the edges across v: where v changes by 0.1 per pixel, v = 0.05 is half a pixel
// inside and gets half the alpha.
inline constexpr int kStreamRibbon = 1;
// Also the shader's fallback for any mode it does not test for. Alpha is full up to radius 0.3,
// half at 0.65 and zero from 1 on, so the quad's corners vanish.
inline constexpr int kStreamSoftDisc = 2;
// In the middle the colour moves 55 % towards white at full alpha. At v = 0.2, `across` is 0.4, so
// there is no core and the alpha factor is about 0.74 * 0.75 = 0.56.
inline constexpr int kStreamGlow = 3;

// The version directive must be the first line, so the raw string opens right before it and any
// define has to be inserted after it. A zero normal becomes straight up, because normalising it
// would be undefined. The normal has unit length before the shadow offset is added, so
// u_normalOffset is a world distance.
inline constexpr const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec3 i_normal0;
layout(location = 9) in vec3 i_normal1;
layout(location = 10) in vec3 i_normal2;
layout(location = 11) in vec4 i_color;

uniform mat4 u_viewProj;
uniform mat4 u_shadowMatrix;
uniform float u_normalOffset;
uniform int u_flags;

out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec4 v_shadow;

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    vec3 normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
    v_normal = dot(normal, normal) > 0.0 ? normalize(normal) : vec3(0.0, 1.0, 0.0);
    v_world = world.xyz;
    v_color = (u_flags & 1) != 0 ? i_color * a_color : i_color;
    v_uv = a_uv;
    // Looking the shadow up a little off the surface keeps it from shadowing itself.
    v_shadow = u_shadowMatrix * vec4(world.xyz + v_normal * u_normalOffset, 1.0);
    gl_Position = u_viewProj * world;
}
)";

// SHADOW_FREE leaves the shadow lookup out: a CPU rasteriser runs both sides of a branch, so
// pixels that no caster can reach are drawn with this variant. FLAGS, when defined, fixes the
// material flags, so the compiler drops every branch they skip.
inline constexpr const char* kLitFragment = R"(#version 300 es
precision highp float;
precision highp int;
precision highp sampler2DShadow;

in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec4 v_shadow;

#ifdef FLAGS
const int u_flags = FLAGS;
#else
uniform int u_flags;
#endif
uniform vec3 u_cameraPosition;
uniform vec3 u_sunDirection; // the way the light travels
uniform vec3 u_sunColor;     // colour times intensity
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform sampler2D u_texture;
uniform vec2 u_textureScale;
uniform vec4 u_gridColor;
uniform vec2 u_grid; // spacing, line width (metres)
uniform vec4 u_tintColor;
uniform vec2 u_tint; // surface height, depth of full tint (metres)
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowStrength;
uniform float u_shadowTexel; // one texel in shadow map coordinates

out vec4 o_color;

float SunShadow() {
    vec3 p = v_shadow.xyz / v_shadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    // Four filtered taps: soft edges without a wide kernel.
    float t = u_shadowTexel * 0.75;
    float lit = texture(u_shadowMap, vec3(p.xy + vec2(-t, -t), p.z));
    lit += texture(u_shadowMap, vec3(p.xy + vec2(t, -t), p.z));
    lit += texture(u_shadowMap, vec3(p.xy + vec2(-t, t), p.z));
    lit += texture(u_shadowMap, vec3(p.xy + vec2(t, t), p.z));
    lit *= 0.25;
    // Fade out towards the rim of the covered area instead of ending at a hard edge.
    vec2 rim = abs(p.xy - 0.5) * 2.0;
    return mix(lit, 1.0, smoothstep(0.85, 1.0, max(rim.x, rim.y)));
}

void main() {
    vec4 base = v_color;
    if ((u_flags & 8) != 0) {
        base *= texture(u_texture, v_uv * u_textureScale);
    }
    vec3 n;
    if ((u_flags & 4) != 0) {
        n = cross(dFdx(v_world), dFdy(v_world));
        n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
        if (dot(n, u_cameraPosition - v_world) < 0.0) {
            n = -n;
        }
    } else {
        n = normalize(v_normal);
        if ((u_flags & 128) != 0 && !gl_FrontFacing) {
            n = -n;
        }
    }
    if ((u_flags & 16) != 0) {
        float spacing = max(u_grid.x, 1e-3);
        float halfWidth = u_grid.y * 0.5;
        vec2 coord = v_world.xz;
        vec2 dist = abs(mod(coord + 0.5 * spacing, spacing) - 0.5 * spacing);
        vec2 fw = max(fwidth(coord), vec2(1e-5));
        // Coverage of the pixel by the line, so thin far lines fade instead of flickering.
        vec2 cover = clamp((vec2(halfWidth) - dist) / fw + 0.5, 0.0, 1.0) *
                     clamp(2.0 * halfWidth / fw, 0.0, 1.0);
        cover *= 1.0 - smoothstep(0.25 * spacing, 0.5 * spacing, fw);
        float line = max(cover.x, cover.y) * smoothstep(0.6, 0.9, n.y);
        base.rgb = mix(base.rgb, u_gridColor.rgb, line * u_gridColor.a);
    }
    vec3 color = base.rgb;
    if ((u_flags & 2) == 0) {
        float sun = max(dot(n, -u_sunDirection), 0.0);
#ifndef SHADOW_FREE
        if ((u_flags & 64) != 0) {
            sun *= mix(1.0, SunShadow(), u_shadowStrength);
        }
#endif
        vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
        color = base.rgb * (ambient + u_sunColor * sun);
    }
    if ((u_flags & 32) != 0) {
        float below = clamp((u_tint.x - v_world.y) / max(u_tint.y, 1e-4), 0.0, 1.0);
        color = mix(color, u_tintColor.rgb, below * u_tintColor.a);
    }
    o_color = vec4(color, base.a);
}
)";

// Uses the same attribute locations and position arithmetic as the lit vertex shader, so the same
// mesh and instance data can be drawn with it. Normals, colours and uvs are not read.
inline constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
uniform mat4 u_viewProj;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProj * (model * vec4(a_position, 1.0));
}
)";

// Depth is written by the fixed pipeline, so the body is empty, but OpenGL ES does not link a
// program without a fragment shader.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// There is no model matrix: positions must already be in the space u_viewProj expects, world units
// for a scene camera or pixels for the 2D batch.
inline constexpr const char* kStreamVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_viewProj;
out vec4 v_color;
out vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// The branches depend on a uniform alone, so a whole draw takes the same one and the texture
// lookup and fwidth inside them stay well defined. Colour is not multiplied by alpha, so blending
// has to use the source alpha, as the 2D batch does.
inline constexpr const char* kStreamFragment = R"(#version 300 es
precision highp float;
precision highp int;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform int u_mode;
out vec4 o_color;
void main() {
    vec4 color = v_color;
    if (u_mode == 0) {
        color *= texture(u_texture, v_uv);
    } else if (u_mode == 1) {
        // Anti-aliased long edges of a ribbon: coverage from the distance to the edge in pixels.
        float edge = 0.5 - abs(v_uv.y - 0.5);
        color.a *= clamp(edge / max(fwidth(v_uv.y), 1e-4), 0.0, 1.0);
    } else if (u_mode == 3) {
        // A glowing band: 1 down the middle, 0 at the sides. The core is whitened and opaque,
        // the outer third fades to nothing, so the band has no hard edge to alias.
        float across = 1.0 - abs(v_uv.y - 0.5) * 2.0;
        float core = smoothstep(0.55, 0.95, across);
        color.rgb = mix(color.rgb, vec3(1.0), core * 0.55);
        color.a *= smoothstep(0.0, 0.6, across) * (0.75 + 0.25 * core);
    } else {
        float r = length(v_uv * 2.0 - 1.0);
        color.a *= 1.0 - smoothstep(0.3, 1.0, r);
    }
    o_color = color;
}
)";

} // namespace Engine::RenderShaders
