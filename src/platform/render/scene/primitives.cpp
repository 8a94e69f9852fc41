/*
 * Builds boxes, wedges, cylinders and quads out of flat polygons. Each shape function works out
 * its corners, hands them face by face to a Builder along with a point on the inner side, and ends
 * with Finish, which moves the collected lists into the mesh. Corners are never shared between
 * faces, so each face keeps its own normal and edges stay hard. Negative sizes are made positive
 * first, so they cannot turn a shape inside out.
 */
#include "platform/render/scene/primitives.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

namespace Engine::Primitives {

namespace {

// Collects flat faces; each polygon's corners may come in either turning order, the face is
// wound so its normal points away from `inside`.
class Builder {
public:
    explicit Builder(std::string name) { m_mesh->name = std::move(name); }

    // Needs at least three corners, in order around a flat convex polygon. Missing texture
    // coordinates become (0, 0) and surplus ones are dropped.
    void Face(std::initializer_list<glm::vec3> corners, const glm::vec3& inside,
              std::initializer_list<glm::vec2> uv = {}) {
        std::vector<glm::vec3> points(corners);
        std::vector<glm::vec2> coords(uv);
        coords.resize(points.size(), glm::vec2(0.0f));
        glm::vec3 normal = glm::cross(points[1] - points[0], points[2] - points[0]);
        const glm::vec3 centre = (points[0] + points[1] + points[2]) / 3.0f;
        // A negative dot product means the normal points towards `inside`. For the top of a unit
        // box the first three corners give (0, -1, 0) with the centre at y = 0.5, so the dot is
        // negative and the order is turned round. The coordinates turn too, to stay with their
        // corners.
        if (glm::dot(normal, centre - inside) < 0.0f) {
            std::reverse(points.begin(), points.end());
            std::reverse(coords.begin(), coords.end());
            normal = -normal;
        }
        const float length = glm::length(normal);
        // A face without area has no direction; up stands in for it and avoids a division by zero.
        normal = length > 0.0f ? normal / length : glm::vec3(0, 1, 0);
        const auto base = static_cast<std::int32_t>(m_vertices.size());
        for (size_t i = 0; i < points.size(); ++i) {
            m_vertices.push_back(points[i]);
            m_normals.push_back(normal);
            m_uv.push_back(coords[i]);
        }
        // A fan: (b - a) x (c - a) along the normal is clockwise from outside.
        for (std::int32_t i = 1; i + 1 < static_cast<std::int32_t>(points.size()); ++i) {
            // Four corners give (0, 1, 2) and (0, 2, 3), offset by `base`.
            m_triangles.insert(m_triangles.end(), {base, base + i, base + i + 1});
        }
    }

    // Call once, last: the lists are moved out of the builder.
    MeshPtr Finish() {
        m_mesh->SetVertices(std::move(m_vertices));
        m_mesh->SetNormals(std::move(m_normals));
        m_mesh->SetUv(std::move(m_uv));
        // The count is read back from the mesh, so the vertices must be set before this.
        m_mesh->SetColors(std::vector<Color>(m_mesh->vertices().size(), Color::White()));
        m_mesh->SetTriangles(std::move(m_triangles));
        m_mesh->RecalculateBounds();
        return m_mesh;
    }

private:
    MeshPtr m_mesh = std::make_shared<Mesh>();
    std::vector<glm::vec3> m_vertices;
    std::vector<glm::vec3> m_normals;
    std::vector<glm::vec2> m_uv;
    std::vector<std::int32_t> m_triangles;
};

} // namespace

MeshPtr Box(const glm::vec3& size) {
    const glm::vec3 h = glm::abs(size) * 0.5f;
    Builder b("Box");
    const glm::vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z},
                            {-h.x, h.y, -h.z},  {-h.x, -h.y, h.z}, {h.x, -h.y, h.z},
                            {h.x, h.y, h.z},    {-h.x, h.y, h.z}};
    const glm::vec3 inside{0.0f};
    b.Face({c[0], c[1], c[2], c[3]}, inside); // back (-z)
    b.Face({c[4], c[5], c[6], c[7]}, inside); // front
    b.Face({c[0], c[4], c[7], c[3]}, inside); // left
    b.Face({c[1], c[5], c[6], c[2]}, inside); // right
    b.Face({c[3], c[2], c[6], c[7]}, inside); // top
    b.Face({c[0], c[1], c[5], c[4]}, inside); // bottom
    return b.Finish();
}

MeshPtr Wedge(const glm::vec3& size, float frontHeight) {
    const glm::vec3 s = glm::abs(size);
    const float back = s.y;
    const float front = std::clamp(frontHeight, 0.0f, back);
    const float x = s.x * 0.5f;
    const float z = s.z * 0.5f;
    Builder b("Wedge");
    // The middle of the bounding box would lie exactly on the slope when the front height is 0. At
    // this point the slope is then 0.625 of the back height, well above 0.25.
    const glm::vec3 inside{0.0f, back * 0.25f, -z * 0.25f};
    const glm::vec3 bl{-x, 0, -z}, br{x, 0, -z}, fl{-x, 0, z}, fr{x, 0, z};
    const glm::vec3 tbl{-x, back, -z}, tbr{x, back, -z}, tfl{-x, front, z}, tfr{x, front, z};
    b.Face({bl, br, tbr, tbl}, inside);   // back
    b.Face({bl, br, fr, fl}, inside);     // bottom
    b.Face({tbl, tbr, tfr, tfl}, inside); // sloped top
    if (front > 0.0f) {
        b.Face({fl, fr, tfr, tfl}, inside); // front
        b.Face({bl, fl, tfl, tbl}, inside); // left
        b.Face({br, fr, tfr, tbr}, inside); // right
    } else {
        // With no front height the upper front corners fall on the lower ones, so the sides are
        // triangles and there is no front face.
        b.Face({bl, fl, tbl}, inside);
        b.Face({br, fr, tbr}, inside);
    }
    return b.Finish();
}

MeshPtr Cylinder(float radius, float width, int segments) {
    const int n = std::max(3, segments);
    const float r = std::fabs(radius);
    const float w = std::fabs(width) * 0.5f;
    Builder b("Cylinder");
    const glm::vec3 inside{0.0f};
    auto rim = [&](int i, float x) {
        // The modulo brings the last corner back to exactly the first angle, leaving no gap at the
        // seam.
        const float a = 6.28318531f * static_cast<float>(i % n) / static_cast<float>(n);
        return glm::vec3(x, std::cos(a) * r, std::sin(a) * r);
    };
    for (int i = 0; i < n; ++i) {
        b.Face({rim(i, -w), rim(i, w), rim(i + 1, w), rim(i + 1, -w)}, inside);
        // The flat sides as fans from their centres.
        b.Face({glm::vec3(w, 0, 0), rim(i, w), rim(i + 1, w)}, inside);
        b.Face({glm::vec3(-w, 0, 0), rim(i, -w), rim(i + 1, -w)}, inside);
    }
    return b.Finish();
}

MeshPtr Quad(float size) {
    const float h = std::fabs(size) * 0.5f;
    Builder b("Quad");
    // The reference point lies below the square, which makes it face up.
    b.Face({{-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}}, {0, -1, 0},
           {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return b.Finish();
}

} // namespace Engine::Primitives
