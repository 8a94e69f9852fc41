#pragma once
// How a mesh surface looks: a colour lit by the scene's sun and ambient, with optional extras
// the low-poly look relies on. Held by value in each MeshRenderer, so tinting one object (a
// flashing light bar) never tints another.

#include "platform/core/color.h"
#include "platform/render/scene/texture.h"

#include <glm/vec2.hpp>

namespace Engine {

struct Material {
    Color color = Color::White();
    // Multiplies the colour by the mesh's vertex colours (white where the mesh has none).
    bool vertexColors = false;
    // Blended with what is behind it and drawn after every opaque thing, far to near. The
    // colour's alpha (times the vertex and texture alpha) is the opacity.
    bool transparent = false;
    // Shown at full colour whatever the light: glowing parts, markers.
    bool unlit = false;
    // One normal per triangle from the screen-space slope of the surface, whatever the mesh's
    // normals say: the faceted look of low-poly models, and crisp walls on a cut ground.
    bool flatShading = false;
    // Draws the back faces too (thin single-sided parts); else faces seen from behind are skipped.
    bool doubleSided = false;

    // Multiplies the colour; texture coordinates are the mesh's uv times `textureScale`.
    TexturePtr texture;
    glm::vec2 textureScale{1.0f, 1.0f};

    // Lines along world x and z every `spacing` metres, blended in by `color.a`: the faint
    // ground grid. Anti-aliased by screen size, so it stays faint in the distance.
    struct Grid {
        bool enabled = false;
        float spacing = 1.0f;    // metres between lines
        float lineWidth = 0.04f; // metres
        Color color{0.0f, 0.0f, 0.0f, 0.12f};
        bool operator==(const Grid&) const = default;
    } grid;

    // Darkens what lies below `surfaceY`, reaching `color` at `depth` metres below it: the walls
    // and floor of a pit read as a hole from above.
    struct DepthTint {
        bool enabled = false;
        float surfaceY = 0.0f; // world height where darkening starts
        float depth = 4.0f;    // metres below it where the tint is full
        Color color{0.04f, 0.03f, 0.03f, 1.0f};
        bool operator==(const DepthTint&) const = default;
    } depthTint;

    bool operator==(const Material&) const = default;
};

} // namespace Engine
