// The tiles a large mesh is drawn by: every triangle in exactly one tile, boxes that hold their
// triangles as vertices move, a view that sends only the tiles it meets, and flat tiles drawn by
// coarse forms that cover the same ground and meet their neighbours edge to edge.

#include "platform/core/grid_mesh.h"
#include "platform/render/frustum.h"
#include "platform/render/mesh_tiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using Engine::MeshTiles;

// 100 x 100 cells of 1 m from the origin: 20,000 triangles.
struct Grid {
    // The three members are initialised in the order they are declared, and Build needs both the
    // mesh and the tiles, so `ordered` has to stay last.
    Engine::MeshPtr mesh = Engine::GridMesh(100, 100, 1.0f, {0.0f, 0.0f}, "Grid");
    MeshTiles tiles;
    std::vector<std::int32_t> ordered = tiles.Build(mesh->vertices(), mesh->triangles());

    // A tile's `first` and `count` count indices, not triangles, so the triangle number is
    // multiplied by 3 before the comparison: triangle 5 starts at index 15. Returns null when no
    // tile covers the triangle, which the caller asserts against.
    const MeshTiles::Tile* TileOf(std::size_t triangle) const {
        for (const MeshTiles::Tile& tile : tiles.tiles()) {
            if (3 * triangle >= static_cast<std::size_t>(tile.first) &&
                3 * triangle < static_cast<std::size_t>(tile.first + tile.count)) {
                return &tile;
            }
        }
        return nullptr;
    }
};

bool Holds(const Engine::Bounds& box, const glm::vec3& point) {
    return box.Contains(point);
}

TEST(MeshTilesTest, EveryTriangleLiesInOneTileWhoseBoxHoldsIt) {
    Grid grid;
    // With a single tile the checks below would hold trivially, so the grid has to be split first.
    ASSERT_GT(grid.tiles.tiles().size(), 4u);
    // The tiled list is the same triangles, each once.
    auto triples = [](const std::vector<std::int32_t>& list) {
        // Sorting drops the order of the triangles but keeps the order of the corners within each
        // one. Build may therefore regroup triangles but not turn them over or rotate their
        // corners, and a lost or doubled triangle makes the two lists differ.
        std::vector<std::array<std::int32_t, 3>> out;
        for (std::size_t i = 0; i < list.size(); i += 3) {
            out.push_back({list[i], list[i + 1], list[i + 2]});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(triples(grid.ordered), triples(grid.mesh->triangles()));
    // Tiles follow one another without gaps or overlaps.
    std::int32_t next = 0;
    for (const MeshTiles::Tile& tile : grid.tiles.tiles()) {
        EXPECT_EQ(tile.first, next);
        EXPECT_GT(tile.count, 0);
        next = tile.first + tile.count;
    }
    // The last tile has to end where the list ends: 20,000 triangles make 60,000 indices.
    EXPECT_EQ(next, static_cast<std::int32_t>(grid.ordered.size()));
    const auto& v = grid.mesh->vertices();
    for (std::size_t t = 0; t < grid.ordered.size() / 3; ++t) {
        const MeshTiles::Tile* tile = grid.TileOf(t);
        ASSERT_NE(tile, nullptr);
        for (int corner = 0; corner < 3; ++corner) {
            const std::int32_t index = grid.ordered[3 * t + static_cast<std::size_t>(corner)];
            EXPECT_TRUE(Holds(tile->bounds, v[static_cast<std::size_t>(index)]));
            // The binary search relies on each tile's vertex list being sorted in ascending order;
            // the same holds for the other searches in these tests.
            EXPECT_TRUE(std::binary_search(tile->vertices.begin(), tile->vertices.end(), index));
        }
    }
}

TEST(MeshTilesTest, MovedVerticesGrowTheBoxesOfEveryTileThatUsesThem) {
    Grid grid;
    std::vector<glm::vec3> moved = grid.mesh->vertices();
    // A vertex in the middle of the grid, shared by tiles on several sides when on a border.
    const std::size_t vertex = 50 * 101 + 50;
    // Only the height changes, to 30 m, so a box can hold the new point only if it has grown
    // upwards.
    moved[vertex] = {50.0f, 30.0f, 50.0f};
    // This is a copy, not a reference, because Moved updates the boxes in place and the old ones
    // are compared below.
    const std::vector<MeshTiles::Tile> before = grid.tiles.tiles();
    // The range is half open: vertex up to but not including vertex + 1, so exactly one vertex.
    grid.tiles.Moved(moved, vertex, vertex + 1);
    int grown = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const MeshTiles::Tile& tile = grid.tiles.tiles()[i];
        const bool uses = std::binary_search(tile.vertices.begin(), tile.vertices.end(), vertex);
        // Checked both ways: a tile that uses the vertex must now hold it, and a tile that does
        // not must not have grown to reach it.
        EXPECT_EQ(Holds(tile.bounds, moved[vertex]), uses) << "tile " << i;
        if (!uses) {
            EXPECT_EQ(tile.bounds.center, before[i].bounds.center);
            EXPECT_EQ(tile.bounds.extents, before[i].bounds.extents);
        }
        grown += uses ? 1 : 0;
    }
    // If no tile listed the vertex, the loop above could pass without having tested any growth.
    EXPECT_GE(grown, 1);
}

TEST(MeshTilesTest, AViewSendsOnlyTheTilesItMeetsAndMergesNeighbours) {
    Grid grid;
    const glm::mat4 model(1.0f);
    // Looking straight down at the corner (10, 10) from 10 m: a few metres of the grid.
    const glm::mat4 view =
        glm::lookAtLH(glm::vec3(10, 10, 10), glm::vec3(10, 0, 10), glm::vec3(0, 0, 1));
    // From 10 m up, a 40 degree field covers 2 * 10 * tan 20 = 7.3 m of ground each way, about 53
    // of the grid's 10,000 square metres. Tiles are sent whole, so the limit on what is sent below
    // is a generous quarter of the list.
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(40.0f), 1.0f, 0.1f, 100.0f);
    const Engine::Frustum frustum(proj * view);
    std::vector<MeshTiles::Run> runs;
    grid.tiles.Visible(frustum, model, runs);
    ASSERT_FALSE(runs.empty());
    std::int32_t sent = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        sent += runs[i].count;
        // The strict comparison also demands ascending runs that do not overlap. After a run of
        // 300 indices from 0, a run starting at 300 fails because it should have been joined to
        // the first, while one starting at 306 passes.
        if (i > 0) {
            EXPECT_GT(runs[i].first, runs[i - 1].first + runs[i - 1].count); // merged otherwise
        }
    }
    EXPECT_LT(sent, static_cast<std::int32_t>(grid.ordered.size()) / 4);
    // The triangle right under the camera is among those sent.
    const auto& v = grid.mesh->vertices();
    bool found = false;
    for (const MeshTiles::Run& run : runs) {
        // Runs can be read straight from `ordered` here because Coarsen has not been called on
        // this grid; once tiles have coarse forms, runs can point past it, from coarseBase on.
        for (std::int32_t i = run.first; i < run.first + run.count; i += 3) {
            const glm::vec3 centre = (v[static_cast<std::size_t>(grid.ordered[i])] +
                                      v[static_cast<std::size_t>(grid.ordered[i + 1])] +
                                      v[static_cast<std::size_t>(grid.ordered[i + 2])]) /
                                     3.0f;
            // A triangle with a corner at (10, 10) has its centre at most 2/3 m away along each
            // axis, so a distance of 1 m is enough to recognise it.
            found |= std::abs(centre.x - 10.0f) < 1.0f && std::abs(centre.z - 10.0f) < 1.0f;
        }
    }
    EXPECT_TRUE(found);
    // Seen whole, every tile goes in one run.
    const glm::mat4 far =
        glm::lookAtLH(glm::vec3(50, 400, 50), glm::vec3(50, 0, 50), glm::vec3(0, 0, 1));
    // From 400 m the field reaches 400 * tan 20 = 146 m to each side of the middle, well past the
    // grid's 50 m, and the far plane is moved out to 1000 m to match. `runs` still holds the near
    // view's result, so the size check also requires Visible to replace old content rather than
    // append to it.
    grid.tiles.Visible(
        Engine::Frustum(glm::perspectiveLH_NO(glm::radians(40.0f), 1.0f, 0.1f, 1000.0f) * far),
        model, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, static_cast<std::int32_t>(grid.ordered.size()));
}

// What the GPU would hold for `positions`: up normals, white, no uv.
std::vector<Engine::MeshVertex> Held(const std::vector<glm::vec3>& positions) {
    std::vector<Engine::MeshVertex> held(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Engine::MeshVertex& v = held[i];
        // Clearing the whole vertex first gives the fields not set below, such as the uv, the same
        // value in every vertex.
        std::memset(&v, 0, sizeof(v));
        std::memcpy(v.position, &positions[i], sizeof(v.position));
        v.normal[1] = 1.0f;
        std::memset(v.color, 255, sizeof(v.color));
    }
    return held;
}

// The triangles a camera seeing every tile would draw: coarse forms where tiles have them.
std::vector<std::int32_t> Drawn(const MeshTiles& tiles, const std::vector<std::int32_t>& ordered) {
    std::vector<std::int32_t> drawn;
    for (const MeshTiles::Tile& tile : tiles.tiles()) {
        // An empty coarse list means the tile is drawn by its own range of `ordered`. Triangles
        // are collected in tile order, so two results can be compared directly, as the undo check
        // further down does.
        if (tile.coarse.empty()) {
            drawn.insert(drawn.end(), ordered.begin() + tile.first,
                         ordered.begin() + tile.first + tile.count);
        } else {
            drawn.insert(drawn.end(), tile.coarse.begin(), tile.coarse.end());
        }
    }
    return drawn;
}

// Signed area on the ground, from x and z only, so a change of height does not alter it. Corners
// (0,0), (1,0), (0,1) give +0.5 and the same corners in the opposite order give -0.5; the sign
// therefore tells which way a triangle is wound.
double Area(const std::vector<Engine::MeshVertex>& v, const std::int32_t* t) {
    auto at = [&](int k) { return glm::dvec2(v[t[k]].position[0], v[t[k]].position[2]); };
    const glm::dvec2 a = at(0), b = at(1), c = at(2);
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

// The drawn triangles close up as the mesh's own do: every edge runs back along another
// triangle's edge unless it is the mesh's outer edge, so no neighbour ends in the middle of a
// long edge (a crack), and they cover the same ground, each way up.
void ExpectSameSurface(const MeshTiles& tiles, const std::vector<std::int32_t>& ordered,
                       const std::vector<Engine::MeshVertex>& held) {
    const std::vector<std::int32_t> drawn = Drawn(tiles, ordered);
    auto edges = [](const std::vector<std::int32_t>& list) {
        // Edges are keyed with their direction, from one corner to the next, with the modulo
        // closing the triangle from its third corner back to its first.
        std::map<std::pair<std::int32_t, std::int32_t>, int> count;
        for (std::size_t i = 0; i < list.size(); i += 3) {
            for (std::size_t k = 0; k < 3; ++k) {
                ++count[{list[i + k], list[i + (k + 1) % 3]}];
            }
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> open;
        for (const auto& [edge, n] : count) {
            // Neighbours wound alike run along a shared edge in opposite directions, 5 to 6 in one
            // and 6 to 5 in the other, so an edge without its reverse has no neighbour. If one
            // tile drew a long edge 5 to 7 while the next kept 7 to 6 and 6 to 5, all three would
            // be listed as open.
            if (!count.contains({edge.second, edge.first})) {
                open.push_back(edge);
            }
        }
        return open;
    };
    // The map yields its edges in sorted order, so the two lists compare equal whatever order the
    // triangles were drawn in.
    EXPECT_EQ(edges(drawn), edges(ordered)) << "the outer edge alone is open";
    for (const MeshTiles::Tile& tile : tiles.tiles()) {
        if (tile.coarse.empty()) {
            continue;
        }
        double full = 0.0, coarse = 0.0;
        // The tile's own triangles, corner order included, to tell those a coarse form took over
        // unchanged from those it made up.
        std::set<std::array<std::int32_t, 3>> own;
        for (std::int32_t i = tile.first; i < tile.first + tile.count; i += 3) {
            const std::int32_t* t = &ordered[static_cast<std::size_t>(i)];
            full += Area(held, t);
            own.insert({t[0], t[1], t[2]});
        }
        for (std::size_t i = 0; i < tile.coarse.size(); i += 3) {
            const double area = Area(held, &tile.coarse[i]);
            // Those drawn as they are may be turned over: the mesh's own.
            if (!own.contains({tile.coarse[i], tile.coarse[i + 1], tile.coarse[i + 2]})) {
                EXPECT_EQ(area < 0.0, full < 0.0) << "wound as the tile's own triangles";
            }
            coarse += area;
        }
        // A gap would shrink the signed sum and an overlap would enlarge it. The tolerance is
        // relative to the tile's area, to allow for rounding.
        EXPECT_NEAR(coarse, full, 1e-6 * std::abs(full));
    }
}

TEST(MeshTilesTest, FlatTilesAreDrawnByFewTrianglesThatMeetTheirNeighboursEdgeToEdge) {
    Grid grid;
    // `v` and `held` describe the same vertices twice: Moved takes bare positions and Coarsen
    // takes whole vertices. Each change below has to be written to both, or the two would
    // disagree.
    std::vector<glm::vec3> v = grid.mesh->vertices();
    std::vector<Engine::MeshVertex> held = Held(v);
    ASSERT_TRUE(grid.tiles.Coarsen(held));
    // The index capacity has to cover the full list and the coarse indices together.
    EXPECT_EQ(grid.tiles.indexCapacity() - grid.ordered.size() >= grid.tiles.coarseIndices().size(),
              true);
    for (const MeshTiles::Tile& tile : grid.tiles.tiles()) {
        ASSERT_FALSE(tile.coarse.empty());
        // Both sizes are in indices. A tile of 1,200 indices may have a coarse form of at most
        // 147, that is 49 triangles in place of 400.
        EXPECT_LT(tile.coarse.size() * 8, static_cast<std::size_t>(tile.count));
        // `coarseFirst` is counted from the same origin as `coarseBase`, so the difference is the
        // tile's position within coarseIndices().
        EXPECT_EQ(tile.coarseFirst - grid.tiles.coarseBase() + tile.coarse.size() <=
                      grid.tiles.coarseIndices().size(),
                  true);
        EXPECT_TRUE(std::equal(tile.coarse.begin(), tile.coarse.end(),
                               grid.tiles.coarseIndices().begin() +
                                   (tile.coarseFirst - grid.tiles.coarseBase())));
    }
    ExpectSameSurface(grid.tiles, grid.ordered, held);
    // Kept as the reference that the tiles must return to after each change is undone.
    const std::vector<std::int32_t> fresh = Drawn(grid.tiles, grid.ordered);

    // Changes, each undone: the triangles round them are drawn as they are, the rest of the
    // tiles they touch by few triangles that still meet them.
    using Dip = void (*)(Engine::MeshVertex&);
    const Dip dip = [](Engine::MeshVertex& m) { m.position[1] = -1.0f; };
    struct Change {
        const char* what;
        std::vector<std::size_t> vertices;
        Dip apply;
    };
    // 100 cells need 101 vertices in a row, so the vertex at (x, z) has index z * 101 + x.
    const std::size_t row = 101;
    // Tells where a vertex lies by how many tiles list it: one for the inside of a tile, two for a
    // side, four where corners meet.
    auto users = [&](std::size_t vertex) {
        int count = 0;
        for (const MeshTiles::Tile& tile : grid.tiles.tiles()) {
            count += std::binary_search(tile.vertices.begin(), tile.vertices.end(),
                                        static_cast<std::int32_t>(vertex))
                         ? 1
                         : 0;
        }
        return count;
    };
    // The first vertex off the mesh's edge, `from` cells in, that this many tiles use.
    auto sharedBy = [&](int tiles, std::size_t from = 1) {
        for (std::size_t z = from; z + 1 < row; ++z) {
            for (std::size_t x = from; x + 1 < row; ++x) {
                if (users(z * row + x) == tiles && (tiles != 1 || x > 3)) {
                    return z * row + x;
                }
            }
        }
        // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
        // recorded and vertex 0 is returned to let the test go on.
        ADD_FAILURE() << "no vertex shared by " << tiles << " tiles";
        return std::size_t{0};
    };
    // Every vertex within `cells` of `centre` (a square): a pit with a flat floor.
    auto around = [&](std::size_t centre, std::size_t cells) {
        // Gives (2 * cells + 1) squared vertices: 49 for 3 cells. The subtractions are unsigned,
        // so the centre must lie at least `cells` from the grid's low edges or they would wrap
        // round.
        std::vector<std::size_t> square;
        for (std::size_t z = centre / row - cells; z <= centre / row + cells; ++z) {
            for (std::size_t x = centre % row - cells; x <= centre % row + cells; ++x) {
                square.push_back(z * row + x);
            }
        }
        return square;
    };
    const std::size_t inside = sharedBy(1, 3); // its neighbours too: a hole in the tile
    // Searched from 4 cells in so that the pit of 3 cells around it still starts at row and column
    // 1 or later, clear of the mesh's low edges.
    const std::size_t side = sharedBy(2, 4);
    const Change changes[] = {
        {"a dip inside a tile", {inside}, dip},
        {"two dips in one tile", {inside, inside + 4 + 2 * row}, dip},
        {"a dip where four tiles meet", {sharedBy(4)}, dip},
        {"a dip at a tile's side", {side}, dip},
        {"a pit across a tile's side, its floor flat", around(side, 3), dip},
        {"a dip on the mesh's edge", {0 * row + 37}, dip},
        {"a tilted normal", {40 * row + 43}, [](Engine::MeshVertex& m) { m.normal[0] = 0.5f; }},
        {"another colour", {70 * row + 30}, [](Engine::MeshVertex& m) { m.color[1] = 3; }},
        {"a vertex on a tile's side slid along the ground",
         {sharedBy(2)},
         [](Engine::MeshVertex& m) { m.position[0] -= 0.4f; }},
    };
    for (const std::size_t dipped : {inside, inside + 4 + 2 * row}) {
        for (const std::size_t next : {dipped - row - 1, dipped + row + 1}) {
            ASSERT_EQ(users(next), 1) << "both dips inside one tile";
        }
    }
    auto triple = [](const std::int32_t* t) {
        return std::array<std::int32_t, 3>{t[0], t[1], t[2]};
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Whole vertices are saved, not just positions, because some changes touch only the normal
        // or the colour.
        const std::vector<Engine::MeshVertex> home = held;
        for (const std::size_t vertex : change.vertices) {
            change.apply(held[vertex]);
            std::memcpy(&v[vertex], held[vertex].position, sizeof(glm::vec3));
            grid.tiles.Moved(v, vertex, vertex + 1);
        }
        EXPECT_TRUE(grid.tiles.Coarsen(held));
        // The first vertex stands for all of them, which works because one entry applies the same
        // change to each of its vertices.
        const Engine::MeshVertex& moved = held[change.vertices.front()];
        // True only for the vertex slid along the ground: its height, normal and colour still
        // match its surroundings, so its triangles need not be drawn as they are. That entry is
        // then judged by the surface check alone.
        const bool staysFlat =
            moved.position[1] == 0.0f && moved.normal[0] == 0.0f && moved.color[1] == 255;
        const std::vector<std::int32_t> drawn = Drawn(grid.tiles, grid.ordered);
        std::set<std::array<std::int32_t, 3>> asTheyAre;
        for (std::size_t i = 0; i < drawn.size(); i += 3) {
            asTheyAre.insert(triple(&drawn[i]));
        }
        for (const MeshTiles::Tile& tile : grid.tiles.tiles()) {
            bool uses = false;
            for (const std::size_t vertex : change.vertices) {
                uses |= std::binary_search(tile.vertices.begin(), tile.vertices.end(),
                                           static_cast<std::int32_t>(vertex));
            }
            if (!uses || staysFlat) {
                continue;
            }
            EXPECT_FALSE(tile.coarse.empty()) << "the rest of the tile drawn coarse";
            // A touched tile only has to save something; the factor of eight asked of untouched
            // tiles need not hold here.
            EXPECT_LT(tile.coarse.size(), static_cast<std::size_t>(tile.count));
            for (std::int32_t i = tile.first; i < tile.first + tile.count; i += 3) {
                const std::int32_t* t = &grid.ordered[static_cast<std::size_t>(i)];
                // Some corners moved and some not: a wall, drawn as it is.
                int changed = 0;
                for (int k = 0; k < 3; ++k) {
                    changed += std::find(change.vertices.begin(), change.vertices.end(),
                                         static_cast<std::size_t>(t[k])) != change.vertices.end()
                                   ? 1
                                   : 0;
                }
                // With no corner changed the triangle is still part of the flat ground, and with
                // all three changed it is part of a pit's level floor, so either may be merged
                // into larger ones. A single dip gives one changed corner in every triangle around
                // it.
                if (changed == 1 || changed == 2) {
                    EXPECT_TRUE(asTheyAre.contains(triple(t)))
                        << "a changed triangle drawn as it is";
                }
            }
        }
        ExpectSameSurface(grid.tiles, grid.ordered, held);

        // Undone in the same order as it was applied: vertices first, then positions and Moved,
        // then Coarsen. Each entry thus starts from the state in which the tiles were first
        // coarsened.
        held = home;
        for (const std::size_t vertex : change.vertices) {
            std::memcpy(&v[vertex], home[vertex].position, sizeof(glm::vec3));
            grid.tiles.Moved(v, vertex, vertex + 1);
        }
        grid.tiles.Coarsen(held);
        EXPECT_EQ(Drawn(grid.tiles, grid.ordered), fresh) << "as built fresh once undone";
    }
}

TEST(MeshTilesTest, TilesThatAreNotOnePieceOrNotFlatKeepTheirTriangles) {
    // Two layers of one grid: each tile holds triangles of both, so no tile has one outline.
    Engine::MeshPtr mesh = Engine::GridMesh(100, 50, 1.0f, {0.0f, 0.0f}, "Two");
    std::vector<glm::vec3> v = mesh->vertices();
    std::vector<std::int32_t> t = mesh->triangles();
    // Taken before any vertex is added, so an index plus `count` names the copy of the same
    // vertex: with 101 * 51 = 5,151 vertices, 7 becomes 5,158.
    const auto count = static_cast<std::int32_t>(v.size());
    // The bound comes from the mesh because `v` grows inside the loop.
    for (std::size_t i = 0; i < mesh->vertices().size(); ++i) {
        v.push_back(v[i]);
    }
    // Fixed before the loop for the same reason: tested against the growing list, the loop would
    // never end.
    const std::size_t firstLayer = t.size();
    for (std::size_t i = 0; i < firstLayer; ++i) {
        t.push_back(t[i] + count);
    }
    MeshTiles tiles;
    const std::vector<std::int32_t> ordered = tiles.Build(v, t);
    tiles.Coarsen(Held(v));
    for (const MeshTiles::Tile& tile : tiles.tiles()) {
        EXPECT_TRUE(tile.outline.empty());
        EXPECT_TRUE(tile.coarse.empty());
    }
    // A grid on a slope: one piece, but not on one level.
    Grid slope;
    std::vector<glm::vec3> tilted = slope.mesh->vertices();
    for (glm::vec3& p : tilted) {
        // The far side rises to 10 m. Held still gives every vertex an upward normal and white
        // colour, so height is the one thing that rules out coarse forms here.
        p.y = p.x * 0.1f;
    }
    slope.tiles.Moved(tilted, 0, tilted.size());
    slope.tiles.Coarsen(Held(tilted));
    for (const MeshTiles::Tile& tile : slope.tiles.tiles()) {
        // The outline is present, which shows that these tiles lack a coarse form because of their
        // slope and not because they are in pieces, unlike the two layers above.
        EXPECT_FALSE(tile.outline.empty());
        EXPECT_TRUE(tile.coarse.empty());
    }
}

TEST(MeshTilesTest, AViewSendsTheCoarseFormsOfFlatTiles) {
    Grid grid;
    grid.tiles.Coarsen(Held(grid.mesh->vertices()));
    const glm::mat4 far =
        glm::lookAtLH(glm::vec3(50, 400, 50), glm::vec3(50, 0, 50), glm::vec3(0, 0, 1));
    std::vector<MeshTiles::Run> runs;
    grid.tiles.Visible(
        Engine::Frustum(glm::perspectiveLH_NO(glm::radians(40.0f), 1.0f, 0.1f, 1000.0f) * far),
        glm::mat4(1.0f), runs);
    ASSERT_EQ(runs.size(), 1u) << "the coarse forms follow one another";
    // Starting at coarseBase and spanning exactly the coarse indices, the run contains none of the
    // full triangles.
    EXPECT_EQ(runs[0].first, grid.tiles.coarseBase());
    EXPECT_EQ(runs[0].count, static_cast<std::int32_t>(grid.tiles.coarseIndices().size()));
}

} // namespace
