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
    const std::vector<glm::vec3>& cut = m_cut->vertices();
    std::vector<glm::vec3> drawn = cut;
    // For each intact vertex on a triangle with a cut one: the square of the farthest such
    // neighbour's distance in the plane; the outline runs between them. -1: not on a rim.
    std::vector<float> reach(cut.size(), -1.0f);
    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k) {
            const auto i = static_cast<size_t>(triangles[t + k]);
            if (cut[i].y < kCutBelow) {
                continue;
            }
            for (size_t m = 1; m < 3; ++m) {
                const glm::vec3& other = cut[static_cast<size_t>(triangles[t + (k + m) % 3])];
                if (other.y < kCutBelow) {
                    const glm::vec2 d{other.x - cut[i].x, other.z - cut[i].z};
                    reach[i] = std::max(reach[i], glm::dot(d, d));
                }
            }
        }
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        const float reach2 = reach[i];
        if (reach2 < 0.0f) {
            continue;
        }
        glm::vec3& v = drawn[i];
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
