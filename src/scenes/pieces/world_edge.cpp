/*
 * Turns the play plane's rectangle into three vertex-coloured meshes and hangs them as child
 * objects under one root. BuildWorldEdge works out the rectangle from the plane's settings and
 * asks MeshesFor for the meshes; KerbMesh, CliffMesh and WaterMesh run only when the kept set was
 * made from other values. All three gather their quads in a QuadMesh. The vertices are in world
 * coordinates, so the piece fits the plane only while the root stays at the origin, unrotated and
 * unscaled.
 */
#include "scenes/pieces/world_edge.h"

#include "platform/core/game_object.h"
#include "platform/core/kept_per_run.h"
#include "platform/core/mesh.h"
#include "platform/core/transform.h"
#include "platform/render/scene/mesh_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Scenes {

namespace {

// Collects quads with a colour per corner, each wound to face `outward`.
class QuadMesh {
public:
    // Corners must go round the quad's rim, in either direction, and colors[i] belongs to
    // corners[i]. `outward` must not be zero, since it is normalised into the normal of all four
    // vertices.
    void Add(std::array<glm::vec3, 4> corners, const glm::vec3& outward,
             std::array<Engine::Color, 4> colors) {
        // The right-hand normal of the corners as given shows which way they wind. If it points
        // against `outward`, both arrays are reversed together: 0 1 2 3 becomes 3 2 1 0 and each
        // corner keeps its colour.
        const glm::vec3 normal = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
        if (glm::dot(normal, outward) < 0.0f) {
            std::reverse(corners.begin(), corners.end());
            std::reverse(colors.begin(), colors.end());
        }
        // A quad gets four vertices of its own even where it touches another, so neighbours can
        // differ in normal and colour along a common edge. The second quad has base 4 and the
        // triangles 4 5 6 and 4 6 7.
        const auto base = static_cast<std::int32_t>(m_vertices.size());
        for (int i = 0; i < 4; ++i) {
            m_vertices.push_back(corners[static_cast<size_t>(i)]);
            m_normals.push_back(glm::normalize(outward));
            m_colors.push_back(colors[static_cast<size_t>(i)]);
        }
        m_triangles.insert(m_triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A box from `low` to `high` without its bottom, in one colour.
    void Box(const glm::vec3& low, const glm::vec3& high, const Engine::Color& color) {
        const std::array<Engine::Color, 4> c{color, color, color, color};
        const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
        Add({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 1, 0}, c);
        Add({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 0, -1}, c);
        Add({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1}, c);
        Add({{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}}, {-1, 0, 0}, c);
        Add({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, {1, 0, 0}, c);
    }
    // Moves the collected arrays out, so a QuadMesh is good for one Finish, after its last Add.
    Engine::MeshPtr Finish(const std::string& name) {
        auto mesh = std::make_shared<Engine::Mesh>();
        mesh->name = name;
        mesh->SetVertices(std::move(m_vertices));
        mesh->SetNormals(std::move(m_normals));
        mesh->SetColors(std::move(m_colors));
        mesh->SetTriangles(std::move(m_triangles));
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    std::vector<glm::vec3> m_vertices;
    std::vector<glm::vec3> m_normals;
    std::vector<Engine::Color> m_colors;
    std::vector<std::int32_t> m_triangles;
};

struct Extent {
    float minX, minZ, maxX, maxZ;
    Extent Grown(float by) const { return {minX - by, minZ - by, maxX + by, maxZ + by}; }
    bool operator==(const Extent&) const = default;
};

// The mesh is shared with the kept set, so whatever differs per piece is set on the returned
// renderer's material and not on the mesh.
Engine::MeshRenderer& Piece(Engine::GameObject& root, const char* name, Engine::MeshPtr mesh) {
    Engine::GameObject& piece = Engine::GameObject::Create(name);
    piece.transform().SetParent(&root.transform(), false);
    piece.AddComponent<Engine::MeshFilter>().mesh = std::move(mesh);
    auto& look = piece.AddComponent<Engine::MeshRenderer>();
    look.material.vertexColors = true;
    look.castShadows = false; // nothing stands beside it to shadow
    return look;
}

// Stripes round the plane, each side starting where the one before it ends, so none overlap.
Engine::MeshPtr KerbMesh(const Extent& plane, const WorldEdgeSettings& s) {
    QuadMesh mesh;
    const float w = s.kerbWidth;
    const float h = s.kerbHeight;
    // The 0.1 m minimum keeps a zero or negative stripe length from dividing by zero or giving a
    // negative count.
    const float step = std::max(s.stripeLength, 0.1f);
    auto run = [&](float from, float to, auto&& box) {
        // Rounds the count up, then shrinks the stripes to fill the side evenly. With the default
        // settings the first side is 400.9 m long, which at 2 m gives 201 stripes of about 1.99 m.
        const int stripes = std::max(1, static_cast<int>(std::ceil((to - from) / step)));
        for (int i = 0; i < stripes; ++i) {
            // Both ends come from the index, not from a running sum, so a stripe ends at the very
            // value where the next one begins.
            const float a =
                from + (to - from) * static_cast<float>(i) / static_cast<float>(stripes);
            const float b =
                from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(stripes);
            box(a, b, i % 2 == 0 ? s.kerbRed : s.kerbWhite);
        }
    };
    // Each run is one kerb width longer than the plane's side and covers one corner: this one
    // minX/minZ, the next ones maxX/minZ, maxX/maxZ and minX/maxZ. Changing the ends of a single
    // run opens a gap or an overlap at a corner.
    run(plane.minX - w, plane.maxX, [&](float a, float b, const Engine::Color& c) {
        mesh.Box({a, 0.0f, plane.minZ - w}, {b, h, plane.minZ}, c);
    });
    run(plane.minZ - w, plane.maxZ, [&](float a, float b, const Engine::Color& c) {
        mesh.Box({plane.maxX, 0.0f, a}, {plane.maxX + w, h, b}, c);
    });
    run(plane.minX, plane.maxX + w, [&](float a, float b, const Engine::Color& c) {
        mesh.Box({a, 0.0f, plane.maxZ}, {b, h, plane.maxZ + w}, c);
    });
    run(plane.minZ, plane.maxZ + w, [&](float a, float b, const Engine::Color& c) {
        mesh.Box({plane.minX - w, 0.0f, a}, {plane.minX, h, b}, c);
    });
    return mesh.Finish("Kerb");
}

// The four faces under the kerb's outer side, light at the top, darker down.
Engine::MeshPtr CliffMesh(const Extent& outer, const WorldEdgeSettings& s) {
    QuadMesh mesh;
    const float y0 = 0.0f;
    // By default the face ends at -14 m and the water lies at -6 m, so the cliff passes through
    // the surface and leaves no gap at the shore. The colour there is 6/14, about 43 %, of the way
    // to cliffBottom.
    const float y1 = -s.cliffDepth;
    // Matches the corner order of the four quads below: two top corners first, then the two bottom
    // ones.
    const std::array<Engine::Color, 4> c{s.cliffTop, s.cliffTop, s.cliffBottom, s.cliffBottom};
    mesh.Add({{{outer.minX, y0, outer.minZ},
               {outer.maxX, y0, outer.minZ},
               {outer.maxX, y1, outer.minZ},
               {outer.minX, y1, outer.minZ}}},
             {0, 0, -1}, c);
    mesh.Add({{{outer.minX, y0, outer.maxZ},
               {outer.maxX, y0, outer.maxZ},
               {outer.maxX, y1, outer.maxZ},
               {outer.minX, y1, outer.maxZ}}},
             {0, 0, 1}, c);
    mesh.Add({{{outer.minX, y0, outer.minZ},
               {outer.minX, y0, outer.maxZ},
               {outer.minX, y1, outer.maxZ},
               {outer.minX, y1, outer.minZ}}},
             {-1, 0, 0}, c);
    mesh.Add({{{outer.maxX, y0, outer.minZ},
               {outer.maxX, y0, outer.maxZ},
               {outer.maxX, y1, outer.maxZ},
               {outer.maxX, y1, outer.minZ}}},
             {1, 0, 0}, c);
    return mesh.Finish("Cliff");
}

// Rings of water round the cliff's foot, each coloured at its inner and outer rim.
Engine::MeshPtr WaterMesh(const Extent& cliff, const WorldEdgeSettings& s) {
    QuadMesh mesh;
    const float y = -s.waterDepth;
    struct Ring {
        float distance;
        Engine::Color color;
    };
    // Each later rim is kept at least 1 m beyond the one before, so no ring collapses or turns
    // inside out, whatever the settings. By default the rims lie at 0, 20, 21, 60 and 400 m:
    // hazeFrom * 0.3 is 18, so 20 + 1 wins for openFrom.
    const float shallowFrom = std::max(s.shadowWidth, 0.1f);
    const float openFrom = std::max(s.hazeFrom * 0.3f, shallowFrom + 1.0f);
    const float hazeFrom = std::max(s.hazeFrom, openFrom + 1.0f);
    const Ring rings[] = {{0.0f, s.shadow},
                          {shallowFrom, s.shallow},
                          {openFrom, s.open},
                          {hazeFrom, s.open},
                          {std::max(s.waterReach, hazeFrom + 1.0f), s.haze}};
    const glm::vec3 up{0, 1, 0};
    // Two neighbouring rims make a frame of four trapezoids that meet on the corner diagonals. The
    // first rim is the cliff itself, so no water lies under the plane.
    for (size_t i = 0; i + 1 < std::size(rings); ++i) {
        const Extent a = cliff.Grown(rings[i].distance);
        const Extent b = cliff.Grown(rings[i + 1].distance);
        const Engine::Color ca = rings[i].color;
        const Engine::Color cb = rings[i + 1].color;
        const std::array<Engine::Color, 4> c{ca, ca, cb, cb};
        mesh.Add(
            {{{a.minX, y, a.minZ}, {a.maxX, y, a.minZ}, {b.maxX, y, b.minZ}, {b.minX, y, b.minZ}}},
            up, c);
        mesh.Add(
            {{{a.maxX, y, a.minZ}, {a.maxX, y, a.maxZ}, {b.maxX, y, b.maxZ}, {b.maxX, y, b.minZ}}},
            up, c);
        mesh.Add(
            {{{a.maxX, y, a.maxZ}, {a.minX, y, a.maxZ}, {b.minX, y, b.maxZ}, {b.maxX, y, b.maxZ}}},
            up, c);
        mesh.Add(
            {{{a.minX, y, a.maxZ}, {a.minX, y, a.minZ}, {b.minX, y, b.minZ}, {b.minX, y, b.maxZ}}},
            up, c);
    }
    return mesh.Finish("Water");
}

struct EdgeMeshes {
    Engine::MeshPtr kerb, cliff, water;
};

// Every setting counts in the comparison, even the wave ones that shape no mesh, so a new
// waveColor alone also means new meshes.
struct EdgeKey {
    Extent extent;
    WorldEdgeSettings settings;
    bool operator==(const EdgeKey&) const = default;
};

// Each attempt at a level builds the same edge again.
Engine::KeptPerRun<EdgeKey, EdgeMeshes> keptMeshes;

// The kerb is built outwards from the plane's own extent; the cliff and the water start at the
// kerb's outer side, hence the grown one.
const EdgeMeshes& MeshesFor(const Extent& extent, const WorldEdgeSettings& settings) {
    return keptMeshes.Get({extent, settings}, [&] {
        const Extent outer = extent.Grown(settings.kerbWidth);
        return EdgeMeshes{KerbMesh(extent, settings), CliffMesh(outer, settings),
                          WaterMesh(outer, settings)};
    });
}

} // namespace

Engine::GameObject& BuildWorldEdge(const PlaneSettings& plane, const WorldEdgeSettings& settings) {
    // With the default plane this is x -392..8 and z -3..397.
    const Extent extent{plane.minX, plane.minZ,
                        plane.minX + static_cast<float>(plane.cellsX) * plane.spacing,
                        plane.minZ + static_cast<float>(plane.cellsZ) * plane.spacing};
    const EdgeMeshes& meshes = MeshesFor(extent, settings);

    Engine::GameObject& root = Engine::GameObject::Create("WorldEdge");
    Piece(root, "Kerb", meshes.kerb).material.flatShading = true;
    Piece(root, "Cliff", meshes.cliff).material.flatShading = true;
    // Unlit: the water's colours are the haze's own at its far rim, whatever the sun does.
    Engine::MeshRenderer& water = Piece(root, "Water", meshes.water);
    water.material.unlit = true;
    // The wave lines come from the material's grid, not from geometry, so their values are set
    // anew on each build.
    water.material.grid.enabled = true;
    water.material.grid.spacing = settings.waveSpacing;
    water.material.grid.lineWidth = settings.waveLineWidth;
    water.material.grid.color = settings.waveColor;
    return root;
}

} // namespace Scenes
