/*
 * Keeps GPU copies of meshes and textures and sends only what changed since the last upload.
 * EntryFor finds a mesh's entry, remeasures it when its version moved on and records that version;
 * UploadMesh then compares it with the version the buffers hold, so EntryFor has to run first.
 * Small meshes are written whole, while large ones go through tiles and keep a CPU copy of the
 * sent vertices, against which later changes are compared bit by bit. Buffers of vanished tiled
 * meshes wait in a short list of spares for a mesh of like content. Entries are keyed by address
 * and checked through a weak owner, which Sweep uses to drop the dead ones.
 */
#include "platform/render/gpu_cache.h"

#include "platform/render/frustum.h"
#include "platform/render/render_gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <vector>

namespace Engine {

namespace {

// Stored as gpuVersion when the buffers hold no known version of the entry's mesh. UploadMesh then
// skips MovedSince, which could not answer for it.
constexpr std::uint64_t kNoVersion = std::numeric_limits<std::uint64_t>::max();

// The cross product is left unnormalised: its length is twice the triangle's area, so large
// triangles weigh more when normals are summed. Corners (0,0,0), (2,0,0), (0,2,0) give (0,0,4) for
// an area of 2. The caller guarantees that i + 2 is inside t.
glm::vec3 Face(const std::vector<glm::vec3>& v, const std::vector<std::int32_t>& t, std::size_t i) {
    const auto a = static_cast<std::size_t>(t[i]);
    const auto b = static_cast<std::size_t>(t[i + 1]);
    const auto c = static_cast<std::size_t>(t[i + 2]);
    return glm::cross(v[b] - v[a], v[c] - v[a]);
}

// A zero, NaN or infinite length falls back to straight up, so a vertex without triangles, or with
// only degenerate ones, still gets a unit normal.
glm::vec3 Normalised(const glm::vec3& n) {
    const float length = glm::length(n);
    return length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0, 1, 0);
}

// Adds each triangle's face vector to its three corners, then normalises. RefreshSent repeats
// these additions in the same triangle order; float sums depend on order, so changing it here
// breaks the bitwise match there.
std::vector<glm::vec3> SmoothNormals(const Mesh& mesh) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    std::vector<glm::vec3> normals(v.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const glm::vec3 face = Face(v, t, i);
        normals[static_cast<std::size_t>(t[i])] += face;
        normals[static_cast<std::size_t>(t[i + 1])] += face;
        normals[static_cast<std::size_t>(t[i + 2])] += face;
    }
    for (glm::vec3& n : normals) {
        n = Normalised(n);
    }
    return normals;
}

void PutVertex(MeshVertex& out, const glm::vec3& p, const glm::vec3& n, const Color& c,
               const glm::vec2& uv) {
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.normal[0] = n.x;
    out.normal[1] = n.y;
    out.normal[2] = n.z;
    out.color[0] = ToByte(c.r);
    out.color[1] = ToByte(c.g);
    out.color[2] = ToByte(c.b);
    out.color[3] = ToByte(c.a);
    out.uv[0] = uv.x;
    out.uv[1] = uv.y;
}

// An optional attribute array counts only if it has one element per vertex; otherwise normals are
// computed, colours are white and uv is zero. RefreshSent applies the same size tests and
// defaults, so both have to change together.
std::vector<MeshVertex> VerticesOf(const Mesh& mesh) {
    const auto& positions = mesh.vertices();
    const std::size_t count = positions.size();
    // Declared outside the branch because the pointer below may refer to it until the loop ends.
    std::vector<glm::vec3> computedNormals;
    const std::vector<glm::vec3>* normals = &mesh.normals();
    if (normals->size() != count) {
        computedNormals = SmoothNormals(mesh);
        normals = &computedNormals;
    }
    const bool hasColors = mesh.colors().size() == count;
    const bool hasUv = mesh.uv().size() == count;
    std::vector<MeshVertex> data(count);
    for (std::size_t i = 0; i < count; ++i) {
        PutVertex(data[i], positions[i], (*normals)[i],
                  hasColors ? mesh.colors()[i] : Color::White(),
                  hasUv ? mesh.uv()[i] : glm::vec2(0.0f));
    }
    return data;
}

// The triangles round each vertex, in triangle order (a triangle twice for a vertex it has twice).
void BuildAdjacency(const std::vector<std::int32_t>& triangles, std::size_t vertexCount,
                    std::vector<std::int32_t>& start, std::vector<std::int32_t>& around) {
    // A counting sort into two flat arrays: the triangles of vertex v lie in around[start[v]] up
    // to, not including, around[start[v + 1]]. Triangles {0,1,2, 0,2,3} over four vertices give
    // start {0,2,3,5,6} and around {0,3, 0, 0,3, 3}.
    start.assign(vertexCount + 1, 0);
    for (const std::int32_t index : triangles) {
        // Counted one slot late, so that the running sum below turns counts directly into start
        // offsets.
        ++start[static_cast<std::size_t>(index) + 1];
    }
    for (std::size_t i = 0; i < vertexCount; ++i) {
        start[i + 1] += start[i];
    }
    around.assign(triangles.size(), 0);
    // A write cursor per vertex; start itself has to stay unchanged for the lookups.
    std::vector<std::int32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto vertex = static_cast<std::size_t>(triangles[i]);
        // Stores the position of the triangle's first index, not its ordinal: index position 5
        // belongs to the triangle starting at 3.
        around[static_cast<std::size_t>(next[vertex]++)] = static_cast<std::int32_t>(i - i % 3);
    }
}

// Past this many spans sent since the base, they are kept as one.
constexpr std::size_t kSpansKept = 16;

// Records that the copy may differ from its base content over `sent`; once every vertex was
// compared, the copy is the mesh and the mesh's content is the base.
void NoteSent(MeshEntry& entry, const Mesh& mesh, VertexRange sent) {
    std::vector<VertexRange>& spans = entry.sentSinceBase;
    if (sent.first == 0 && sent.end >= mesh.vertices().size()) {
        entry.baseContent = mesh.content();
        spans.clear();
        return;
    }
    spans.push_back(sent);
    std::sort(spans.begin(), spans.end(),
              [](const VertexRange& a, const VertexRange& b) { return a.first < b.first; });
    std::vector<VertexRange> merged;
    for (const VertexRange& span : spans) {
        // Ends are exclusive, so touching spans join as well: [0,10) and [10,20) become [0,20).
        if (!merged.empty() && span.first <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, span.end);
        } else {
            merged.push_back(span);
        }
    }
    // The single span may cover vertices that never differed. That costs extra comparisons later
    // but misses no change.
    if (merged.size() > kSpansKept) {
        merged = {{merged.front().first, merged.back().end}};
    }
    spans = std::move(merged);
}

// Brings a tiled mesh's copy of what the GPU holds (same triangles, same count) up to the mesh
// and returns the vertices that changed, ascending; only `compared` can differ. Only a vertex
// whose data differs is converted, and computed normals are summed again only round the vertices
// that moved, each from its triangles in the order SmoothNormals adds them: the copy ends as
// VerticesOf's, to the bit, without going over every vertex's conversion and every triangle.
std::vector<std::size_t> RefreshSent(const Mesh& mesh, MeshEntry& entry, VertexRange compared) {
    const auto& positions = mesh.vertices();
    const auto& triangles = mesh.triangles();
    const std::size_t count = positions.size();
    const bool ownNormals = mesh.normals().size() == count;
    const bool hasColors = mesh.colors().size() == count;
    const bool hasUv = mesh.uv().size() == count;
    std::vector<MeshVertex>& sent = entry.sentVertices;
    const std::uint8_t white = ToByte(1.0f);
    std::vector<std::size_t> changed;
    std::vector<std::size_t> moved;
    // The end is clamped because a range may reach past the last vertex.
    for (std::size_t i = compared.first; i < std::min(compared.end, count); ++i) {
        MeshVertex& held = sent[i];
        // Compares bits rather than float values: a NaN equals itself and is not sent again each
        // time, while 0 and -0 count as different.
        const bool samePlace =
            std::memcmp(held.position, &positions[i], sizeof(held.position)) == 0;
        bool same = samePlace;
        // Only the mesh's own normals can be compared here; computed ones depend on neighbouring
        // vertices and are settled in the second pass.
        if (same && ownNormals) {
            same = std::memcmp(held.normal, &mesh.normals()[i], sizeof(held.normal)) == 0;
        }
        const glm::vec2 uv = hasUv ? mesh.uv()[i] : glm::vec2(0.0f);
        same = same && std::memcmp(held.uv, &uv, sizeof(held.uv)) == 0;
        const Color color = hasColors ? mesh.colors()[i] : Color::White();
        // Colours are converted and compared last, and only if all else matched, since a vertex
        // already known to differ is rewritten anyway.
        if (same) {
            const std::uint8_t bytes[4] = {
                hasColors ? ToByte(color.r) : white, hasColors ? ToByte(color.g) : white,
                hasColors ? ToByte(color.b) : white, hasColors ? ToByte(color.a) : white};
            same = std::memcmp(held.color, bytes, sizeof(bytes)) == 0;
        }
        if (same) {
            continue;
        }
        // Without own normals the held one is kept for now; if it is out of date, the pass over
        // the touched vertices replaces it.
        const glm::vec3 normal = ownNormals
                                     ? mesh.normals()[i]
                                     : glm::vec3(held.normal[0], held.normal[1], held.normal[2]);
        PutVertex(held, positions[i], normal, color, uv);
        changed.push_back(i);
        if (!samePlace) {
            moved.push_back(i);
        }
    }
    if (!ownNormals && !moved.empty()) {
        // Built at the first move that needs it and reused afterwards. It depends on the triangles
        // alone, and UploadTiled clears it when those are sent anew.
        if (entry.adjacencyStart.size() != count + 1) {
            BuildAdjacency(triangles, count, entry.adjacencyStart, entry.adjacency);
        }
        const auto around = [&](std::size_t vertex) {
            return std::pair{entry.adjacency.begin() + entry.adjacencyStart[vertex],
                             entry.adjacency.begin() + entry.adjacencyStart[vertex + 1]};
        };
        // Moving one corner changes the face vector of the whole triangle, so the normals of all
        // three corners are due, including vertices that did not move and may lie outside the
        // compared range.
        std::vector<std::size_t> touched;
        for (const std::size_t vertex : moved) {
            const auto [from, to] = around(vertex);
            for (auto at = from; at != to; ++at) {
                for (int corner = 0; corner < 3; ++corner) {
                    touched.push_back(static_cast<std::size_t>(
                        triangles[static_cast<std::size_t>(*at + corner)]));
                }
            }
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const std::size_t vertex : touched) {
            // Summed afresh from all the vertex's triangles instead of subtracting the old face
            // and adding the new one, which would gather rounding error and lose the bitwise
            // match.
            glm::vec3 sum(0.0f);
            const auto [from, to] = around(vertex);
            for (auto at = from; at != to; ++at) {
                sum += Face(positions, triangles, static_cast<std::size_t>(*at));
            }
            const glm::vec3 normal = Normalised(sum);
            // A normal that comes out the same is not reported, so its vertex is not sent for
            // nothing.
            if (std::memcmp(sent[vertex].normal, &normal, sizeof(normal)) != 0) {
                std::memcpy(sent[vertex].normal, &normal, sizeof(normal));
                changed.push_back(vertex);
            }
        }
        // Normals were appended after the first pass, out of order and perhaps for vertices
        // already listed.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    }
    return changed;
}

} // namespace

// The mesh must not be null, as its version is read unconditionally. Pass gl as true only with the
// cache's context current: it allows GL calls for an entry that is being replaced.
MeshEntry& GpuCache::EntryFor(const MeshPtr& mesh, bool gl) {
    MeshEntry& entry = m_meshes[mesh.get()];
    if (entry.owner.lock() != mesh) {
        // A new mesh, or a new one at a freed one's address: start over.
        if (gl) {
            // Has to come before the reset below, which would otherwise lose the buffer names.
            KeepOrDelete(entry);
        }
        entry = MeshEntry{};
        entry.owner = mesh;
    }
    if (entry.version != mesh->version()) {
        // Asked before entry.version is overwritten, because the answer is relative to the version
        // last measured.
        const std::optional<VertexRange> moved = mesh->MovedSince(entry.version);
        entry.version = mesh->version();
        Measure(*mesh, entry, moved);
    }
    return entry;
}

// Bounds from the finite vertices themselves, so a mesh whose owner forgot RecalculateBounds is
// still culled right; triangles checked once per change so no GPU read goes out of range.
void GpuCache::Measure(const Mesh& mesh, MeshEntry& entry, std::optional<VertexRange> moved) {
    // Starts from "not drawable", so the early return for no finite vertices, no triangles or an
    // index count not divisible by three leaves nothing to draw.
    const auto& triangles = mesh.triangles();
    entry.drawable = false;
    entry.triangles = 0;
    entry.blockBounds.Update(mesh.vertices(), moved);
    const bool any = entry.blockBounds.any();
    const glm::vec3 low = any ? entry.blockBounds.low() : glm::vec3(0.0f);
    const glm::vec3 high = any ? entry.blockBounds.high() : glm::vec3(0.0f);
    entry.bounds = Bounds::FromMinMax(low, high);
    if (!any || triangles.empty() || triangles.size() % 3 != 0) {
        return;
    }
    // Mesh keeps its triangles inside its vertices, so every index can be drawn.
    entry.drawable = true;
    entry.triangles = static_cast<std::int64_t>(triangles.size() / 3);
}

// Leaves the vertex array and both buffers bound, since UploadMesh goes on to write into them. The
// index buffer is bound after the vertex array so that the vertex array records it.
void GpuCache::CreateMeshGpu(MeshEntry& entry) {
    glGenVertexArrays(1, &entry.vao);
    glGenBuffers(1, &entry.vertexBuffer);
    glGenBuffers(1, &entry.indexBuffer);
    glBindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.indexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    // GL_TRUE maps the bytes 0 to 255 onto 0.0 to 1.0 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    // The instance attributes; FrameStreams::BindInstances points them.
    for (GLuint location = 4; location <= 11; ++location) {
        glEnableVertexAttribArray(location);
        // Divisor 1 advances these attributes once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    }
}

// Returns the bytes sent, 0 if the buffers are up to date. New buffers are made only when the
// entry has none and no spare fits; a successful TakeSpare fills entry.vao, so control then goes
// to the binding branch.
std::size_t GpuCache::UploadMesh(const Mesh& mesh, MeshEntry& entry) {
    if (entry.gpuVersion == entry.version && entry.vao != 0) {
        return 0;
    }
    const auto& indices = mesh.triangles();
    const bool tiled = indices.size() / 3 >= MeshTiles::kMinTriangles;
    if (entry.vao == 0 && !(tiled && TakeSpare(mesh, entry))) {
        CreateMeshGpu(entry);
    } else {
        glBindVertexArray(entry.vao);
        // The vertex array brings back its index buffer, but the GL_ARRAY_BUFFER binding is not
        // part of it and has to be set separately.
        glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
    }
    if (tiled) {
        // Since the version the GPU holds, the mesh may name the only vertices that moved: then
        // its triangles are those sent, and the rest of the vertices too.
        // Else a mesh of the content the copy was made from differs from it only where the copy
        // was sent to since.
        const std::size_t count = mesh.vertices().size();
        const std::optional<VertexRange> moved =
            entry.gpuVersion == kNoVersion ? std::nullopt : mesh.MovedSince(entry.gpuVersion);
        const bool sameBase = !moved && entry.baseContent == mesh.content();
        // True if the triangles on the GPU can stay and only vertices need comparing. The full
        // triangle comparison comes last, as it is the costly test.
        const bool held = !entry.tiles.empty() && entry.sentVertices.size() == count &&
                          (moved || sameBase || entry.sentTriangles == indices);
        std::size_t sent = 0;
        if (!held) {
            sent = UploadTiled(mesh, entry, VerticesOf(mesh));
        } else if (sameBase) {
            // Taken out of the entry first, because SendChanged calls NoteSent, which edits
            // sentSinceBase while these spans are being read.
            const std::vector<VertexRange> spans = std::move(entry.sentSinceBase);
            sent = SendChanged(mesh, entry, spans);
            entry.sentSinceBase.clear(); // the copy is the base again
        } else {
            // Without a known range every vertex is compared, after which NoteSent takes this
            // mesh's content as the new base.
            sent = SendChanged(mesh, entry, {moved.value_or(VertexRange{0, count})});
        }
        // Unbound so that a later index buffer binding elsewhere does not alter this vertex array.
        glBindVertexArray(0);
        entry.indexCount = static_cast<GLsizei>(indices.size());
        entry.gpuVersion = entry.version;
        return sent;
    }
    const std::vector<MeshVertex> data = VerticesOf(mesh);
    const std::size_t vertexBytes = data.size() * sizeof(MeshVertex);
    const std::size_t indexBytes = indices.size() * sizeof(std::int32_t);
    // The entry may have been tiled before its mesh shrank. With the tiles empty, a later tiled
    // upload starts from scratch and KeepOrDelete does not keep the entry as a spare.
    entry.tiles.Clear();
    entry.sentVertices.clear();
    entry.sentTriangles.clear();
    entry.adjacencyStart.clear();
    entry.adjacency.clear();
    // Same size: write in place (the play plane after a cut); else reallocate.
    if (vertexBytes == entry.vertexBytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), data.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), data.data(),
                     entry.gpuVersion == kNoVersion ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        entry.vertexBytes = vertexBytes;
    }
    if (indexBytes == entry.indexBytes) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes),
                        indices.data());
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indices.data(),
                     GL_STATIC_DRAW);
        entry.indexBytes = indexBytes;
    }
    glBindVertexArray(0);
    entry.indexCount = static_cast<GLsizei>(indices.size());
    entry.gpuVersion = entry.version;
    return vertexBytes + indexBytes;
}

// Expects the entry's vertex array and vertex buffer to be bound. The index buffer is allocated at
// the tiles' full capacity: the reordered triangles go to the front, and SendCoarse writes its
// indices from coarseBase on.
std::size_t GpuCache::UploadTiled(const Mesh& mesh, MeshEntry& entry,
                                  std::vector<MeshVertex> data) {
    const auto& triangles = mesh.triangles();
    const std::size_t vertexBytes = data.size() * sizeof(MeshVertex);
    const std::vector<std::int32_t> ordered = entry.tiles.Build(mesh.vertices(), triangles);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), data.data(),
                 GL_DYNAMIC_DRAW);
    entry.indexBytes = entry.tiles.indexCapacity() * sizeof(std::int32_t);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(entry.indexBytes), nullptr,
                 GL_STATIC_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(ordered.size() * sizeof(std::int32_t)), ordered.data());
    // Must follow the allocation above, which discards the buffer's contents, and precede the move
    // of data below.
    SendCoarse(entry, data);
    entry.vertexBytes = vertexBytes;
    entry.sentVertices = std::move(data);
    entry.sentTriangles = triangles;
    entry.baseContent = mesh.content();
    entry.sentSinceBase.clear();
    entry.adjacencyStart.clear();
    entry.adjacency.clear();
    return entry.vertexBytes + entry.indexBytes;
}

// Refreshes the CPU copy over the given ranges, then sends the changed vertices in runs. The
// triangles on the GPU must already be the mesh's own, and its buffers must be bound.
std::size_t GpuCache::SendChanged(const Mesh& mesh, MeshEntry& entry,
                                  const std::vector<VertexRange>& compared) {
    std::vector<std::size_t> changed;
    for (const VertexRange& range : compared) {
        const std::vector<std::size_t> more = RefreshSent(mesh, entry, range);
        changed.insert(changed.end(), more.begin(), more.end());
    }
    // Normals worked out again reach past a range's ends: keep them in order, once each.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    const bool whole = std::any_of(compared.begin(), compared.end(), [&](const VertexRange& r) {
        return r.first == 0 && r.end >= mesh.vertices().size();
    });
    // Noted even when nothing changed: a full comparison proves that the copy equals this mesh,
    // which makes its content the base.
    if (whole) {
        NoteSent(entry, mesh, {0, mesh.vertices().size()});
    } else if (!changed.empty()) {
        NoteSent(entry, mesh, {changed.front(), changed.back() + 1});
    }
    // Runs of changed vertices; gaps shorter than this are sent along rather than split.
    constexpr std::size_t kGap = 64;
    std::size_t sent = 0;
    // With changed vertices 3, 5, 60 and 200 the first run grows to [3,61), as 60 is below 6 + 64;
    // 200 is not below 61 + 64, so it forms the run [200,201).
    for (std::size_t i = 0; i < changed.size();) {
        const std::size_t first = changed[i];
        std::size_t end = first + 1;
        for (++i; i < changed.size() && changed[i] < end + kGap; ++i) {
            end = changed[i] + 1;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(MeshVertex)),
                        static_cast<GLsizeiptr>((end - first) * sizeof(MeshVertex)),
                        &entry.sentVertices[first]);
        entry.tiles.Moved(mesh.vertices(), first, end);
        sent += (end - first) * sizeof(MeshVertex);
    }
    // Done after the loop, once the tiles have been told of every moved run.
    return sent + SendCoarse(entry, entry.sentVertices);
}

// Sends nothing when Coarsen returns false. coarseBase counts indices, so it is multiplied by four
// for the byte offset: 3000 becomes 12000.
std::size_t GpuCache::SendCoarse(MeshEntry& entry, const std::vector<MeshVertex>& data) {
    if (!entry.tiles.Coarsen(data)) {
        return 0;
    }
    const std::vector<std::int32_t>& coarse = entry.tiles.coarseIndices();
    const std::size_t bytes = coarse.size() * sizeof(std::int32_t);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<GLintptr>(entry.tiles.coarseBase()) *
                        static_cast<GLintptr>(sizeof(std::int32_t)),
                    static_cast<GLsizeiptr>(bytes), coarse.data());
    return bytes;
}

// A null texture gives the white one, without binding it. Otherwise the texture is left bound on
// the active unit, and pixels and sampling settings are sent only if they changed.
GLuint GpuCache::TextureFor(const TexturePtr& texture) {
    if (!texture) {
        return m_white;
    }
    TextureEntry& entry = m_textures[texture.get()];
    if (entry.owner.lock() != texture) {
        if (entry.texture != 0) {
            glDeleteTextures(1, &entry.texture);
        }
        entry = TextureEntry{};
        entry.owner = texture;
    }
    const bool flagsChanged = entry.repeat != texture->repeat ||
                              entry.mipmaps != texture->mipmaps || entry.smooth != texture->smooth;
    if (entry.texture == 0) {
        glGenTextures(1, &entry.texture);
    }
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    if (entry.version != texture->version()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->pixels().data());
        // Smaller levels are derived from level 0, so new pixels call for building them again.
        if (texture->mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    } else if (flagsChanged && texture->mipmaps && !entry.mipmaps) {
        // Mipmaps were switched on while the pixels stayed the same: the levels were not built for
        // these pixels yet.
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    if (entry.version != texture->version() || flagsChanged) {
        const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Magnification has no mipmap modes, so mag is plain linear or nearest even when min uses
        // the levels.
        const GLint mag = texture->smooth ? GL_LINEAR : GL_NEAREST;
        const GLint min = texture->mipmaps ? (texture->smooth ? GL_LINEAR_MIPMAP_LINEAR
                                                              : GL_NEAREST_MIPMAP_NEAREST)
                                           : mag;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        // Recorded last, because both the upload and the settings test above compare against the
        // old values.
        entry.version = texture->version();
        entry.repeat = texture->repeat;
        entry.mipmaps = texture->mipmaps;
        entry.smooth = texture->smooth;
    }
    return entry.texture;
}

void GpuCache::CreateWhite() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter needs mipmaps; with just one level the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Keeps only tiled entries, as TakeSpare matches on the sent vertices and triangles that those
// hold. Spares are ordered oldest first, so a full list gives up its front.
void GpuCache::KeepOrDelete(MeshEntry& entry) {
    if (entry.vao == 0 || entry.tiles.empty()) {
        DeleteMeshGpu(entry);
        return;
    }
    if (m_spares.size() == kSpares) {
        DeleteMeshGpu(m_spares.front());
        m_spares.erase(m_spares.begin());
    }
    m_spares.push_back(std::move(entry));
    m_spares.back().owner.reset();
    // Moving copies plain GL names, so the source is reset; otherwise a later delete through it
    // would destroy the spare's buffers.
    entry = MeshEntry{};
}

// On success the entry owns a spare's buffers and sent copy while still describing its own mesh,
// and UploadMesh sends the differences. On false the entry is unchanged.
bool GpuCache::TakeSpare(const Mesh& mesh, MeshEntry& entry) {
    // The mesh of the last load may be gone without a sweep yet (the new scene draws before the
    // safe point): its entry is the spare to be.
    for (auto& [key, other] : m_meshes) {
        if (&other != &entry && other.owner.expired() && other.vao != 0 && !other.tiles.empty()) {
            // Does not erase from the map, so the loop stays valid; the blank entry left behind
            // has no owner and goes at the next Sweep.
            KeepOrDelete(other);
        }
    }
    // Equal content leaves just the spans sent since the base to compare; equal triangles alone
    // mean comparing all vertices. Either way the vertex counts must agree, as the copy is
    // compared index by index.
    const auto spare = std::find_if(m_spares.begin(), m_spares.end(), [&](const MeshEntry& held) {
        return held.sentVertices.size() == mesh.vertices().size() &&
               (held.baseContent == mesh.content() || held.sentTriangles == mesh.triangles());
    });
    if (spare == m_spares.end()) {
        return false;
    }
    // EntryFor has already measured the new mesh into these fields; they are set aside because the
    // move below overwrites them with the old mesh's values.
    const std::weak_ptr<Mesh> owner = entry.owner;
    const std::uint64_t version = entry.version;
    const Bounds bounds = entry.bounds;
    BlockBounds blockBounds = std::move(entry.blockBounds);
    const bool drawable = entry.drawable;
    const std::int64_t triangles = entry.triangles;
    entry = std::move(*spare);
    m_spares.erase(spare);
    entry.owner = owner;
    entry.version = version;
    entry.bounds = bounds;
    entry.blockBounds = std::move(blockBounds);
    entry.drawable = drawable;
    entry.triangles = triangles;
    entry.gpuVersion = kNoVersion; // the versions of the mesh that went, not of this one
    return true;
}

// Drops entries whose mesh or texture is gone. With gl false no GL call is made and the names are
// just forgotten.
void GpuCache::Sweep(bool gl) {
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.owner.expired()) {
            if (gl) {
                KeepOrDelete(it->second);
            }
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.owner.expired()) {
            if (gl && it->second.texture != 0) {
                glDeleteTextures(1, &it->second.texture);
            }
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Needs the context that owns the objects to be current. GL ignores name 0 in deletes, so entries
// without a texture need no check.
void GpuCache::DeleteGl() {
    for (auto& [key, entry] : m_meshes) {
        DeleteMeshGpu(entry);
    }
    for (MeshEntry& spare : m_spares) {
        DeleteMeshGpu(spare);
    }
    m_spares.clear();
    for (auto& [key, entry] : m_textures) {
        glDeleteTextures(1, &entry.texture);
    }
    glDeleteTextures(1, &m_white);
}

// Makes no GL calls, for when the objects went with their context. Mesh entries stay because their
// bounds and drawable state do not depend on GL; zeroed names and kNoVersion make the next
// UploadMesh build everything again.
void GpuCache::ForgetGl() {
    m_spares.clear();
    for (auto& [key, entry] : m_meshes) {
        entry.vao = entry.vertexBuffer = entry.indexBuffer = 0;
        entry.vertexBytes = entry.indexBytes = 0; // new buffers hold nothing to write into
        entry.tiles.Clear();
        entry.gpuVersion = kNoVersion;
    }
    m_textures.clear();
    m_white = 0;
}

// Can be called repeatedly, since the names are zeroed. Zeroed byte sizes also matter: they stop
// UploadMesh from writing in place into a new buffer that has no storage yet.
void GpuCache::DeleteMeshGpu(MeshEntry& entry) {
    if (entry.vao != 0) {
        glDeleteVertexArrays(1, &entry.vao);
        glDeleteBuffers(1, &entry.vertexBuffer);
        glDeleteBuffers(1, &entry.indexBuffer);
    }
    entry.vao = entry.vertexBuffer = entry.indexBuffer = 0;
    entry.vertexBytes = entry.indexBytes = 0;
    entry.tiles.Clear();
    entry.gpuVersion = kNoVersion;
    entry.baseContent = 0;
    entry.sentSinceBase.clear();
}

} // namespace Engine
