/*
 * Looks the mesh up through the object's MeshFilter on each call, so a swapped mesh needs no
 * notice here.
 */
#include "platform/render/scene/mesh_renderer.h"

#include "platform/core/game_object.h"

namespace Engine {

MeshPtr MeshRenderer::sharedMesh() const {
    const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    return filter != nullptr ? filter->mesh : nullptr;
}

} // namespace Engine
