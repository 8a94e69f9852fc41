#pragma once
// A mesh on a scene object: the filter holds the (shared) mesh, the renderer how it looks.

#include "platform/core/mesh.h"
#include "platform/render/scene/drawable.h"
#include "platform/render/scene/material.h"

namespace Engine {

class MeshFilter : public Cloneable<MeshFilter> {
public:
    // Shared: clones of the object draw the same mesh, and a mesh collider may hold it too, so a
    // change of its vertices shows everywhere at the next frame.
    MeshPtr mesh;
};

class MeshRenderer : public Cloneable<MeshRenderer, Drawable> {
public:
    Material material;
    // Casts a shadow from the sun (a large flat ground gains nothing from casting and costs a
    // lot in the shadow pass) and shows the shadows of others.
    bool castShadows = true;
    bool receiveShadows = true;

    // The mesh of the MeshFilter on the same object, or null.
    MeshPtr sharedMesh() const;
};

} // namespace Engine
