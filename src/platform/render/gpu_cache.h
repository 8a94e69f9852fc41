#pragma once
// The renderer's own records of meshes and textures: bounds and drawability per mesh version,
// and the GPU copies, which follow each version and go once their mesh or texture is gone.
// Internal to the renderer (it includes GL).

#include "platform/core/block_bounds.h"
#include "platform/core/bounds.h"
#include "platform/core/mesh.h"
#include "platform/render/mesh_tiles.h"
#include "platform/render/render_gl.h"
#include "platform/render/scene/texture.h"

#include <GLES3/gl3.h>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Engine {

struct MeshEntry {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    Bounds bounds;
    // The bounds by blocks of vertices, so a cut measures again only the blocks it moved.
    BlockBounds blockBounds;
    bool drawable = false;
    std::int64_t triangles = 0;
    // GPU copy, in the renderer's context.
    std::uint64_t gpuVersion = std::numeric_limits<std::uint64_t>::max();
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::size_t vertexBytes = 0;
    std::size_t indexBytes = 0;
    GLsizei indexCount = 0;
    // Meshes of MeshTiles::kMinTriangles or more: the tiles of the index buffer, and what the
    // GPU holds, so a change sends only the vertices that differ and the indices only when the
    // triangles change (a cut moves a few hundred of the plane's 40,000 vertices).
    MeshTiles tiles;
    std::vector<MeshVertex> sentVertices;
    std::vector<std::int32_t> sentTriangles;
    // The content() of the mesh the copy last equalled whole, and the spans of vertices sent
    // since (ascending, apart): a new mesh of that content (a reloaded level's plane, copied from
    // the same untouched grid as the last one) is compared with the copy over these spans only.
    std::uint64_t baseContent = 0;
    std::vector<VertexRange> sentSinceBase;
    // The triangles round each vertex of sentTriangles (first triangle index of each), made at
    // the first change: a cut computes normals round the moved vertices only.
    std::vector<std::int32_t> adjacencyStart;
    std::vector<std::int32_t> adjacency;
};

struct TextureEntry {
    std::weak_ptr<Texture> owner;
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    bool repeat = false;
    bool mipmaps = false;
    bool smooth = true;
    GLuint texture = 0;
};

class GpuCache {
public:
    // The entry of `mesh`, measured again when its version moved. `gl`: the renderer's context
    // is current and set up, so an entry that starts over may delete its old GPU copy.
    MeshEntry& EntryFor(const MeshPtr& mesh, bool gl);
    // Brings the GPU copy up to the entry's version; the context must be current. Returns the
    // bytes sent.
    std::size_t UploadMesh(const Mesh& mesh, MeshEntry& entry);
    // The GPU copy of `texture`, bound to GL_TEXTURE_2D; the 1x1 white one for null.
    GLuint TextureFor(const TexturePtr& texture);

    void CreateWhite();
    GLuint white() const { return m_white; }

    // Drops what belongs to meshes and textures that no longer exist.
    void Sweep(bool gl);
    // Deletes every GPU copy, the context being current.
    void DeleteGl();
    // Forgets the GPU copies (deleted, or gone with their context) and every texture.
    void ForgetGl();

    int meshCount() const { return static_cast<int>(m_meshes.size()); }
    int textureCount() const { return static_cast<int>(m_textures.size()); }

private:
    // `moved`: the vertices that moved since the entry's version, when the mesh knows them.
    static void Measure(const Mesh& mesh, MeshEntry& entry, std::optional<VertexRange> moved);
    static void DeleteMeshGpu(MeshEntry& entry);
    // A tiled entry whose mesh went keeps its GPU copy as a spare (past kSpares, the oldest
    // spare's is deleted); any other entry's copy is deleted. The context is current.
    void KeepOrDelete(MeshEntry& entry);
    // A new tiled mesh with a spare's triangles and vertex count (the play plane of a reloaded
    // level, its kerb) takes that spare's GPU copy and tiles over, so its upload sends only the
    // vertices that differ instead of building the tiles and sending the whole mesh.
    bool TakeSpare(const Mesh& mesh, MeshEntry& entry);
    static void CreateMeshGpu(MeshEntry& entry);
    // A tiled mesh sent whole, its tiles sorted anew; the entry's buffers are bound. Returns the
    // bytes sent.
    static std::size_t UploadTiled(const Mesh& mesh, MeshEntry& entry,
                                   std::vector<MeshVertex> data);
    // A tiled mesh whose GPU copy holds its triangles: only the vertices that differ are sent.
    // Only `compared` can differ from what the GPU holds.
    static std::size_t SendChanged(const Mesh& mesh, MeshEntry& entry,
                                   const std::vector<VertexRange>& compared);
    // The tiles' coarse forms brought up to `data` and sent when they changed (the flat tiles a
    // change left or made); the entry's buffers are bound. Returns the bytes sent.
    static std::size_t SendCoarse(MeshEntry& entry, const std::vector<MeshVertex>& data);

    std::unordered_map<const Mesh*, MeshEntry> m_meshes;
    std::unordered_map<const Texture*, TextureEntry> m_textures;
    // A level holds a few tiled meshes, each made anew at a reload: one spare each.
    static constexpr std::size_t kSpares = 4;
    std::vector<MeshEntry> m_spares; // own no mesh; oldest first
    GLuint m_white = 0;
};

} // namespace Engine
