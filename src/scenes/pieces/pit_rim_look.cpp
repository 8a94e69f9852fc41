#include "scenes/pieces/pit_rim_look.h"

#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/render/scene/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>
#include <limits>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::BlackHole;

// A vertex counts as cut once it is below this: intact ones lie at 0, cut ones a hole's depth
// down.
constexpr float kCutBelow = BlackHole::kHoleFloorHeight;

glm::vec2 NearestOnSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    const float t = length2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

} // namespace

void PitRimLook::Awake() {
    auto* destructor =
        gameObject().GetComponent<Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor>();
    auto* filter = gameObject().GetComponent<Engine::MeshFilter>();
    if (destructor == nullptr || filter == nullptr || !destructor->planeMesh()) {
        return; // nothing to draw apart: the plane draws its own mesh as it is
    }
    m_cut = destructor->planeMesh();
    m_drawn = std::make_shared<Engine::Mesh>(*m_cut);
    filter->mesh = m_drawn;
    m_seenVersion = m_cut->version();

    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    const size_t count = m_cut->vertices().size();
    std::vector<std::int32_t> degree(count, 0);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            degree[static_cast<size_t>(triangles[t + static_cast<size_t>(k)])] += 2;
        }
    }
    m_firstNeighbour.assign(count + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        m_firstNeighbour[i + 1] = m_firstNeighbour[i] + degree[i];
    }
    m_neighbours.assign(static_cast<size_t>(m_firstNeighbour[count]), 0);
    std::vector<std::int32_t> filled(m_firstNeighbour.begin(), m_firstNeighbour.end() - 1);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const auto v = static_cast<size_t>(triangles[t + static_cast<size_t>(k)]);
            m_neighbours[static_cast<size_t>(filled[v]++)] =
                triangles[t + static_cast<size_t>((k + 1) % 3)];
            m_neighbours[static_cast<size_t>(filled[v]++)] =
                triangles[t + static_cast<size_t>((k + 2) % 3)];
        }
    }
}

void PitRimLook::Start() {
    for (auto* trail : Engine::FindObjectsOfType<Brimvale::Core::GamePlay::DestructingTrail>()) {
        Follow(*trail);
    }
}

void PitRimLook::Follow(Brimvale::Core::GamePlay::DestructingTrail& trail) {
    trail.OnBlackHoleMake.Add(this, &PitRimLook::OnBlackHoleMake);
}

void PitRimLook::OnBlackHoleMake(BlackHole& /*hole*/, const std::vector<glm::vec2>& outline) {
    AddOutline(outline);
}

void PitRimLook::AddOutline(const std::vector<glm::vec2>& outline) {
    if (outline.size() < 3) {
        return;
    }
    Outline entry{outline, outline.front(), outline.front()};
    for (const glm::vec2& point : outline) {
        entry.low = glm::min(entry.low, point);
        entry.high = glm::max(entry.high, point);
    }
    m_outlines.push_back(std::move(entry));
}

void PitRimLook::Update() {
    if (m_cut && m_cut->version() != m_seenVersion) {
        m_seenVersion = m_cut->version();
        Redraw();
    }
}

void PitRimLook::Redraw() {
    std::vector<glm::vec3> drawn = m_cut->vertices();
    const size_t count = std::min(drawn.size(), m_firstNeighbour.size() - 1);
    for (size_t i = 0; i < count; ++i) {
        glm::vec3& v = drawn[i];
        if (v.y < kCutBelow) {
            continue;
        }
        // An intact vertex on the rim: the nearest outline point, no farther than its farthest
        // cut neighbour (the outline runs between them).
        float reach2 = -1.0f;
        for (auto n = m_firstNeighbour[i]; n < m_firstNeighbour[i + 1]; ++n) {
            const glm::vec3& other =
                m_cut->vertices()[static_cast<size_t>(m_neighbours[static_cast<size_t>(n)])];
            if (other.y < kCutBelow) {
                const glm::vec2 d{other.x - v.x, other.z - v.z};
                reach2 = std::max(reach2, glm::dot(d, d));
            }
        }
        if (reach2 < 0.0f) {
            continue;
        }
        const glm::vec2 p{v.x, v.z};
        float best2 = reach2;
        glm::vec2 best = p;
        const glm::vec2 margin{std::sqrt(reach2)};
        for (const Outline& entry : m_outlines) {
            if (glm::any(glm::lessThan(p + margin, entry.low)) ||
                glm::any(glm::greaterThan(p - margin, entry.high))) {
                continue;
            }
            const std::vector<glm::vec2>& outline = entry.points;
            for (size_t k = 0; k < outline.size(); ++k) {
                const glm::vec2 q =
                    NearestOnSegment(p, outline[k], outline[(k + 1) % outline.size()]);
                const glm::vec2 d = q - p;
                if (const float d2 = glm::dot(d, d); d2 < best2) {
                    best2 = d2;
                    best = q;
                }
            }
        }
        v.x = best.x;
        v.z = best.y;
    }
    m_drawn->SetVertices(std::move(drawn));
    m_drawn->RecalculateBounds();
}

} // namespace Scenes
