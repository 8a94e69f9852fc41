/*
 * Draws the plane from a copy of the cut mesh in which the intact vertices beside a cut are pulled
 * onto the hole outlines. Awake makes the copy, the trails' events collect outlines, and Update
 * compares the cut mesh's version with the last one seen, then redraws either the moved span with
 * its surroundings or everything. The per-vertex reach, the rim list and the triangle blocks must
 * describe the same cut mesh, which m_following vouches for. An outline that arrives without a
 * mesh change is used only at the next change.
 */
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
#include <optional>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::BlackHole;

// A vertex counts as cut once it is below this: intact ones lie at 0, cut ones a hole's depth
// down.
constexpr float kCutBelow = BlackHole::kHoleFloorHeight;

// The projection of p on the line, clamped to the segment's ends: for p (3, 2), a (0, 0) and b (2,
// 0), t is 6 / 4, clamped to 1, giving (2, 0). Two equal points give t = 0 and so a, instead of a
// division by zero.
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
    // Returning here leaves m_cut empty, which is what makes each later Update do nothing.
    if (destructor == nullptr || filter == nullptr || !destructor->planeMesh()) {
        return; // nothing to draw apart: the plane draws its own mesh as it is
    }
    m_cut = destructor->planeMesh();
    m_drawn = std::make_shared<Engine::Mesh>(*m_cut);
    filter->mesh = m_drawn;
    m_seenVersion = m_cut->version();
}

void PitRimLook::Start() {
    // Only trails that exist by now are found; one created later has to be passed to Follow.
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
    // Fewer than three points enclose no area, so there is no rim to place.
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
    if (!m_cut) {
        return;
    }
    // The equality holds on one frame only, the tenth quiet one, so StartFollowing is tried once.
    // If it declines because the plane is already cut, the first change goes to RedrawAll, which
    // sets up the same records.
    if (m_cut->version() == m_seenVersion) {
        // Some frames after the load, clear of its hitch, while nothing is cut.
        if (!m_following && ++m_quietFrames == kQuietFramesBeforeFollowing) {
            StartFollowing();
        }
        return;
    }
    // Must be asked before m_seenVersion is overwritten. The size checks below keep Redraw from
    // indexing records made for a different number of vertices.
    const std::optional<Engine::VertexRange> moved = m_cut->MovedSince(m_seenVersion);
    m_seenVersion = m_cut->version();
    if (m_following && moved && m_reach.size() == m_cut->vertices().size() &&
        m_drawn->vertices().size() == m_reach.size()) {
        Redraw(*moved);
    } else {
        RedrawAll();
    }
}

void PitRimLook::StartFollowing() {
    // The drawn mesh is still the copy of the uncut plane: no vertex is on a rim. A plane that
    // comes cut is worked out whole at its first change, as before.
    const std::vector<glm::vec3>& cut = m_cut->vertices();
    if (std::any_of(cut.begin(), cut.end(), [](const glm::vec3& v) { return v.y < kCutBelow; })) {
        return;
    }
    m_reach.assign(cut.size(), -1.0f);
    m_rim.clear();
    m_outlinesDrawn = 0; // no rim vertex was placed against any
    MeasureTriangleBlocks();
    m_following = true;
}

// Each block covers 64 triangles, or 192 indices: 130 triangles give blocks of 64, 64 and 2. The
// ranges hold only while the triangle list stays the same; moving vertices does not affect them.
void PitRimLook::MeasureTriangleBlocks() {
    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    m_triangleBlocks.clear();
    for (std::size_t t = 0; t < triangles.size(); t += 3 * kTriangleBlock) {
        const std::size_t end = std::min(triangles.size(), t + 3 * kTriangleBlock);
        TriangleBlock block{triangles[t], triangles[t]};
        for (std::size_t i = t; i < end; ++i) {
            block.low = std::min(block.low, triangles[i]);
            block.high = std::max(block.high, triangles[i]);
        }
        m_triangleBlocks.push_back(block);
    }
}

void PitRimLook::RedrawAll() {
    const std::vector<glm::vec3>& cut = m_cut->vertices();
    std::vector<glm::vec3> drawn = cut;
    m_reach.assign(cut.size(), -1.0f);
    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        ReachOver(t, 0, cut.size());
    }
    m_rim.clear();
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (m_reach[i] < 0.0f) {
            continue;
        }
        // Added in rising index order, which the binary searches in Redraw rely on.
        m_rim.push_back(static_cast<std::uint32_t>(i));
        glm::vec3& v = drawn[i];
        const glm::vec2 at = OnNearestOutline({v.x, v.z}, m_reach[i]);
        v.x = at.x;
        v.z = at.y;
    }
    m_outlinesDrawn = m_outlines.size();
    m_drawn->SetVertices(std::move(drawn));
    m_drawn->RecalculateBounds();
    MeasureTriangleBlocks();
    m_following = true;
}

// Keeps the largest squared distance to a cut corner, measured in x and z only, since the hole's
// depth would inflate it. On a 0.5 m grid a cut neighbour along a side gives 0.25 and one across
// the diagonal 0.5, so 0.5 stays. It only ever raises a value, so callers first reset the span to
// -1.
void PitRimLook::ReachOver(std::size_t t, std::size_t first, std::size_t end) {
    const std::vector<glm::vec3>& cut = m_cut->vertices();
    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    for (size_t k = 0; k < 3; ++k) {
        const auto i = static_cast<size_t>(triangles[t + k]);
        if (i < first || i >= end || cut[i].y < kCutBelow) {
            continue;
        }
        for (size_t m = 1; m < 3; ++m) {
            const glm::vec3& other = cut[static_cast<size_t>(triangles[t + (k + m) % 3])];
            if (other.y < kCutBelow) {
                const glm::vec2 d{other.x - cut[i].x, other.z - cut[i].z};
                m_reach[i] = std::max(m_reach[i], glm::dot(d, d));
            }
        }
    }
}

void PitRimLook::Redraw(Engine::VertexRange moved) {
    const std::vector<glm::vec3>& cut = m_cut->vertices();
    const std::vector<std::int32_t>& triangles = m_cut->triangles();
    // The triangles of each block that meets [first, end), once each.
    const auto eachTriangle = [&](std::size_t first, std::size_t end, auto&& visit) {
        // The range test only rules blocks out: one that passes may still hold triangles with no
        // corner in the span, so the visitor checks for itself.
        for (std::size_t block = 0; block < m_triangleBlocks.size(); ++block) {
            const TriangleBlock& box = m_triangleBlocks[block];
            if (static_cast<std::size_t>(box.high) < first ||
                static_cast<std::size_t>(box.low) >= end) {
                continue;
            }
            const std::size_t to = std::min(triangles.size(), (block + 1) * 3 * kTriangleBlock);
            for (std::size_t t = block * 3 * kTriangleBlock; t + 2 < to; t += 3) {
                visit(t);
            }
        }
    };
    // Whose reach can have changed: the moved vertices and every vertex on a triangle with one,
    // a span of vertices (the rows round a cut on the grid) worked out again whole.
    std::size_t first = moved.first;
    std::size_t end = moved.end;
    if (!moved.empty()) {
        eachTriangle(moved.first, moved.end, [&](std::size_t t) {
            const auto [low, high] =
                std::minmax({triangles[t], triangles[t + 1], triangles[t + 2]});
            // Tested against the moved range, not the growing span, which would otherwise spread
            // on across the plane. With 100 to 109 moved, a triangle of 95, 100 and 101 lowers
            // first to 95.
            if (static_cast<std::size_t>(high) >= moved.first &&
                static_cast<std::size_t>(low) < moved.end) {
                first = std::min(first, static_cast<std::size_t>(low));
                end = std::max(end, static_cast<std::size_t>(high) + 1);
            }
        });
    }
    const auto inSpan = [&](std::size_t i) { return i >= first && i < end; };
    // Without this reset a rim vertex that has now been cut itself would keep its old reach and
    // stay on the rim.
    std::fill(m_reach.begin() + static_cast<std::ptrdiff_t>(first),
              m_reach.begin() + static_cast<std::ptrdiff_t>(end), -1.0f);
    eachTriangle(first, end, [&](std::size_t t) { ReachOver(t, first, end); });

    // The rim vertices: those of the span anew, the others as they were.
    std::vector<std::uint32_t> rim;
    rim.reserve(m_rim.size() + 64);
    // Three sorted pieces joined: with a rim of 3, 8, 20, a span of 5 to 11 and new rim vertices 6
    // and 9, the result is 3, 6, 9, 20.
    auto upTo = std::lower_bound(m_rim.begin(), m_rim.end(), first);
    rim.insert(rim.end(), m_rim.begin(), upTo);
    for (std::size_t i = first; i < end; ++i) {
        if (m_reach[i] >= 0.0f) {
            rim.push_back(static_cast<std::uint32_t>(i));
        }
    }
    rim.insert(rim.end(), std::lower_bound(upTo, m_rim.end(), end), m_rim.end());
    m_rim = std::move(rim);

    // What is drawn again: the span, and rim vertices outside it that a new outline's box
    // reaches (the rest of the rim lies too far from every new outline to take it).
    std::vector<std::uint32_t> placedAgain;
    if (m_outlinesDrawn < m_outlines.size()) {
        for (const std::uint32_t i : m_rim) {
            if (inSpan(i)) {
                continue;
            }
            const glm::vec2 p{cut[i].x, cut[i].z};
            const glm::vec2 margin{std::sqrt(m_reach[i])};
            for (std::size_t o = m_outlinesDrawn; o < m_outlines.size(); ++o) {
                const Outline& entry = m_outlines[o];
                if (!glm::any(glm::lessThan(p + margin, entry.low)) &&
                    !glm::any(glm::greaterThan(p - margin, entry.high))) {
                    placedAgain.push_back(i);
                    break;
                }
            }
        }
    }
    m_outlinesDrawn = m_outlines.size();
    // An empty span starts as an inverted range, so the minimum and maximum below take their
    // values from placedAgain alone, and with nothing there either the range stays empty.
    std::size_t writeFirst = first < end ? first : m_reach.size();
    std::size_t writeEnd = first < end ? end : 0;
    if (!placedAgain.empty()) {
        writeFirst = std::min<std::size_t>(writeFirst, placedAgain.front());
        writeEnd = std::max<std::size_t>(writeEnd, placedAgain.back() + 1);
    }
    if (writeFirst >= writeEnd) {
        m_drawn->RecalculateBounds();
        return;
    }
    // Starts from what is drawn now, because the range can also hold vertices between the span and
    // the placedAgain ones; those are written back unchanged.
    const auto from = m_drawn->vertices().begin() + static_cast<std::ptrdiff_t>(writeFirst);
    std::vector<glm::vec3> drawn(from, from + static_cast<std::ptrdiff_t>(writeEnd - writeFirst));
    const auto place = [&](std::size_t i) {
        glm::vec3& v = drawn[i - writeFirst];
        // Placed from the cut mesh's position, not the drawn one, so a vertex already moved to an
        // older outline is measured afresh and cannot drift from cut to cut.
        v = cut[i];
        if (m_reach[i] >= 0.0f) {
            const glm::vec2 at = OnNearestOutline({v.x, v.z}, m_reach[i]);
            v.x = at.x;
            v.z = at.y;
        }
    };
    for (std::size_t i = first; i < end; ++i) {
        place(i);
    }
    for (const std::uint32_t i : placedAgain) {
        place(i);
    }
    m_drawn->SetVertices(writeFirst, drawn);
    m_drawn->RecalculateBounds();
}

glm::vec2 PitRimLook::OnNearestOutline(glm::vec2 p, float reach2) const {
    // Starting at the reach with a strict comparison means an outline at or beyond it is ignored.
    // With a squared reach of 0.5, one 0.6 m away (0.36) is taken and one 0.8 m away (0.64) leaves
    // the vertex where it is.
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
            // The modulo joins the last point back to the first, so the loop's closing edge counts
            // too.
            const glm::vec2 q = NearestOnSegment(p, outline[k], outline[(k + 1) % outline.size()]);
            const glm::vec2 d = q - p;
            if (const float d2 = glm::dot(d, d); d2 < best2) {
                best2 = d2;
                best = q;
            }
        }
    }
    return best;
}

} // namespace Scenes
