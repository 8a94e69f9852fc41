/*
 * Holds the settings of box, sphere, capsule and mesh shapes, checks them as they are set, and
 * tells the physics world what it must redo. A collider gets its record from the world the first
 * time it is enabled and keeps it until it is destroyed. Changes travel three ways: enabling,
 * disabling and the trigger flag call StructureChanged, shape and surface settings raise
 * shapeDirty on the record, and a mesh keeps its own version, topology flag and range of moved
 * vertices. PrepareSurface builds a mesh's surface on another thread ahead of time, measured by
 * the same BoundsOf.
 */
#include "platform/physics/collider.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <optional>

namespace Engine {

using PhysicsDetail::CurrentWorld;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::vec3 Abs(const glm::vec3& v) {
    return glm::abs(v);
}

float Largest(const glm::vec3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// A local box carried through the full object matrix, scale included.
Bounds ToWorld(const Transform& transform, const Bounds& local) {
    const glm::mat4 matrix = transform.localToWorldMatrix();
    const glm::vec3 low = local.min();
    const glm::vec3 high = local.max();
    Bounds world;
    // The three low bits of corner pick low or high on x, y and z: corner 5 (binary 101) is high
    // x, low y, high z. All eight are needed because a rotation can make any of them the
    // outermost.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 point((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                              (corner & 4) ? high.z : low.z);
        const glm::vec3 placed = glm::vec3(matrix * glm::vec4(point, 1.0f));
        if (corner == 0) {
            world = Bounds{placed, glm::vec3(0.0f)};
        } else {
            world.Encapsulate(placed);
        }
    }
    return world;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider(const Collider& other)
    : Component(other), m_isTrigger(other.m_isTrigger), m_friction(other.m_friction),
      m_bounciness(other.m_bounciness) {}

// OnDestroy clears m_record, so this acts only for a collider destroyed without it. The world may
// be gone by then, hence the second test.
Collider::~Collider() {
    if (m_record != nullptr && CurrentWorld() != nullptr) {
        CurrentWorld()->Forget(*m_record);
    }
}

// Registers once: the record outlives a disable, and later enables only report the change. With no
// world the collider stays unregistered, and the next enable tries again.
void Collider::OnEnable() {
    if (m_record == nullptr) {
        PhysicsDetail::World* world = CurrentWorld();
        if (world == nullptr) {
            Log::Error("Collider " + name() + ": there is no physics world; nothing touches it");
            return;
        }
        m_record = &world->Register(*this);
    }
    CurrentWorld()->StructureChanged();
}

void Collider::OnDisable() {
    if (m_record != nullptr) {
        CurrentWorld()->StructureChanged();
    }
}

void Collider::OnDestroy() {
    if (m_record != nullptr) {
        CurrentWorld()->Forget(*m_record);
        m_record = nullptr;
    }
}

// Only marks the record, so several setters in a row leave a single flag. Before the first enable
// there is no record and the fields alone change.
void Collider::ShapeChanged() {
    if (m_record != nullptr) {
        m_record->shapeDirty = true;
    }
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (m_isTrigger == isTrigger) {
        return;
    }
    m_isTrigger = isTrigger;
    if (m_record != nullptr) {
        CurrentWorld()->StructureChanged();
    }
}

void Collider::SetFriction(float friction) {
    m_friction = std::isfinite(friction) ? std::max(friction, 0.0f) : 0.0f;
    ShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
    // NaN compares false with everything and would pass std::clamp unchanged, so it is caught
    // first. Infinity becomes 0 too, while 1.5 becomes 1.
    m_bounciness = std::isfinite(bounciness) ? std::clamp(bounciness, 0.0f, 1.0f) : 0.0f;
    ShapeChanged();
}

// Boxes the corners of the local box, so for a turned shape the result can be larger than the
// shape needs.
Bounds Collider::bounds() const {
    return ToWorld(transform(), LocalBounds());
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().GetComponent<Rigidbody>();
}

// ---------------------------------------------------------------------------------------------
// Primitives

std::unique_ptr<Component> BoxCollider::Clone() const {
    return std::make_unique<BoxCollider>(*this);
}

void BoxCollider::SetCenter(const glm::vec3& center) {
    if (!Finite(center)) {
        Log::Error("BoxCollider " + name() + ": the centre must be finite");
        return;
    }
    m_center = center;
    ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
    if (!Finite(size)) {
        Log::Error("BoxCollider " + name() + ": the size must be finite");
        return;
    }
    m_size = Abs(size);
    ShapeChanged();
}

Bounds BoxCollider::LocalBounds() const {
    return Bounds{m_center, m_size * 0.5f};
}

std::unique_ptr<Component> SphereCollider::Clone() const {
    return std::make_unique<SphereCollider>(*this);
}

void SphereCollider::SetCenter(const glm::vec3& center) {
    if (!Finite(center)) {
        Log::Error("SphereCollider " + name() + ": the centre must be finite");
        return;
    }
    m_center = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) {
        Log::Error("SphereCollider " + name() + ": the radius must be finite");
        return;
    }
    m_radius = std::abs(radius);
    ShapeChanged();
}

Bounds SphereCollider::LocalBounds() const {
    return Bounds{m_center, glm::vec3(m_radius)};
}

// A sphere stays a sphere under uneven scale, taking the largest axis: radius 0.5 with scale (1,
// -3, 2) gives 1.5. Rotation is left out, since a sphere looks the same from every side.
Bounds SphereCollider::bounds() const {
    const Transform& t = transform();
    const float radius = m_radius * Largest(t.lossyScale());
    return Bounds{t.TransformPoint(m_center), glm::vec3(radius)};
}

std::unique_ptr<Component> CapsuleCollider::Clone() const {
    return std::make_unique<CapsuleCollider>(*this);
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
    if (!Finite(center)) {
        Log::Error("CapsuleCollider " + name() + ": the centre must be finite");
        return;
    }
    m_center = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) {
        Log::Error("CapsuleCollider " + name() + ": the radius must be finite");
        return;
    }
    m_radius = std::abs(radius);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!std::isfinite(height)) {
        Log::Error("CapsuleCollider " + name() + ": the height must be finite");
        return;
    }
    m_height = std::abs(height);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // LocalBounds and bounds index a vector with the axis, so a value outside 0 to 2 must not be
    // stored.
    if (axis < 0 || axis > 2) {
        Log::Error("CapsuleCollider " + name() + ": the direction is 0 (x), 1 (y) or 2 (z), not " +
                   std::to_string(axis));
        return;
    }
    m_direction = axis;
    ShapeChanged();
}

Bounds CapsuleCollider::LocalBounds() const {
    glm::vec3 half(m_radius);
    // The height includes both caps, so it counts for at least twice the radius: height 1 with
    // radius 0.75 gives a half of 0.75, a plain sphere.
    half[m_direction] = std::max(m_height * 0.5f, m_radius);
    return Bounds{m_center, half};
}

// Boxes the two cap centres, then widens by the radius on every side. The radius scales with the
// larger of the two cross axes and the height with its own: radius 0.5, height 2 along y and scale
// (1, 2, 3) give radius 1.5, half 2 and cap centres 0.5 either side of the middle.
Bounds CapsuleCollider::bounds() const {
    const Transform& t = transform();
    const glm::vec3 scale = Abs(t.lossyScale());
    const int other1 = (m_direction + 1) % 3;
    const int other2 = (m_direction + 2) % 3;
    const float radius = m_radius * std::max(scale[other1], scale[other2]);
    const float half = std::max(m_height * scale[m_direction] * 0.5f, radius);
    glm::vec3 axis(0.0f);
    axis[m_direction] = 1.0f;
    const glm::vec3 center = t.TransformPoint(m_center);
    const glm::vec3 along = t.rotation() * axis * (half - radius);
    Bounds world{center + along, glm::vec3(0.0f)};
    world.Encapsulate(center - along);
    world.Expand(glm::vec3(2.0f * radius));
    return world;
}

// ---------------------------------------------------------------------------------------------
// Mesh

MeshCollider::MeshCollider(const MeshCollider& other)
    : Collider(other), m_sharedMesh(other.m_sharedMesh), m_vertices(other.m_vertices),
      m_triangles(other.m_triangles), m_localBounds(other.m_localBounds),
      m_surfaceVersion(other.m_surfaceVersion), m_meshVersion(other.m_meshVersion) {}

MeshCollider::~MeshCollider() = default;

std::unique_ptr<Component> MeshCollider::Clone() const {
    return std::make_unique<MeshCollider>(*this);
}

namespace {

// The snapshot's vertices are all finite: the box over them all, or of nothing.
Bounds BoundsOf(BlockBounds& blocks, const std::vector<glm::vec3>& vertices,
                std::optional<VertexRange> moved) {
    blocks.Update(vertices, moved);
    return blocks.any() ? Bounds::FromMinMax(blocks.low(), blocks.high()) : Bounds{};
}

} // namespace

// Keeps a snapshot of the mesh, so later edits to it count only when it is assigned again. Null
// empties the surface; a mesh with the same triangles updates just the vertices that moved;
// anything else is checked in full and copied. The checks come before the first write to the
// snapshot, so a refused mesh leaves the old surface whole.
void MeshCollider::SetSharedMesh(MeshPtr mesh) {
    if (!mesh) {
        m_sharedMesh.reset();
        m_vertices.clear();
        m_triangles.clear();
        m_localBounds = Bounds{};
        m_topologyChanged = true;
        ++m_surfaceVersion;
        return;
    }
    const auto& vertices = mesh->vertices();
    const auto& triangles = mesh->triangles();
    // The hole cutter assigns the same mesh again with a few vertices lowered: compare with the
    // snapshot and take over only what moved, instead of validating and copying it all. The
    // snapshot's own mesh names the part that can have moved since.
    const std::optional<VertexRange> movedSince = mesh == m_sharedMesh && !m_triangles.empty()
                                                      ? mesh->MovedSince(m_meshVersion)
                                                      : std::nullopt;
    const VertexRange compared = movedSince ? *movedSince : VertexRange{0, vertices.size()};
    // A named range stands for unchanged triangles and saves comparing them. Without one, another
    // mesh object with equal triangles and the same vertex count also takes the short path.
    const bool sameTriangles =
        movedSince || (!m_triangles.empty() && vertices.size() == m_vertices.size() &&
                       triangles.size() == m_triangles.size() &&
                       std::equal(triangles.begin(), triangles.end(), m_triangles.begin()));
    if (sameTriangles) {
        std::size_t first = vertices.size();
        std::size_t end = 0;
        glm::vec3 low(0.0f);
        glm::vec3 high(0.0f);
        for (std::size_t i = compared.first; i < compared.end; ++i) {
            const glm::vec3& after = vertices[i];
            const glm::vec3& before = m_vertices[i];
            // A NaN is unequal to everything and infinity differs from the finite snapshot, so a
            // bad vertex cannot slip out here before the finite test.
            if (after == before) {
                continue;
            }
            if (!Finite(after)) {
                Log::Error("MeshCollider " + name() + ": mesh " + mesh->name +
                           " has a vertex that is not finite; the surface stays as it was");
                return;
            }
            // The box covers the old and the new place: a vertex lowered from y = 2 to 0.5 gives
            // 0.5 to 2, so the place it left is included.
            if (first == vertices.size()) {
                first = i;
                low = glm::min(before, after);
                high = glm::max(before, after);
            } else {
                low = glm::min(low, glm::min(before, after));
                high = glm::max(high, glm::max(before, after));
            }
            end = i + 1;
        }
        // Read before the move below, which leaves mesh null. The vertices reference stays good
        // because m_sharedMesh then holds the object.
        m_meshVersion = mesh->version();
        m_sharedMesh = std::move(mesh);
        ++m_surfaceVersion;
        // Nothing moved: first is still the vertex count and end is 0. The surface version has
        // gone up all the same.
        if (first >= end) {
            return;
        }
        std::copy(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                  vertices.begin() + static_cast<std::ptrdiff_t>(end),
                  m_vertices.begin() + static_cast<std::ptrdiff_t>(first));
        m_localBounds = BoundsOf(m_blockBounds, m_vertices, VertexRange{first, end});
        if (m_topologyChanged) {
            return; // the world builds it all anyway
        }
        // Assignments made while a range is pending are merged: 5 to 10 and then 20 to 22 become 5
        // to 22, with the untouched vertices between included.
        if (m_movedFirst >= m_movedEnd) {
            m_movedFirst = first;
            m_movedEnd = end;
            m_movedLow = low;
            m_movedHigh = high;
        } else {
            m_movedFirst = std::min(m_movedFirst, first);
            m_movedEnd = std::max(m_movedEnd, end);
            m_movedLow = glm::min(m_movedLow, low);
            m_movedHigh = glm::max(m_movedHigh, high);
        }
        return;
    }
    for (const glm::vec3& vertex : vertices) {
        if (!Finite(vertex)) {
            Log::Error("MeshCollider " + name() + ": mesh " + mesh->name +
                       " has a vertex that is not finite; the surface stays as it was");
            return;
        }
    }
    if (triangles.size() % 3 != 0) {
        Log::Error("MeshCollider " + name() + ": mesh " + mesh->name +
                   " has triangle indices that do not come in threes; the surface stays as it was");
        return;
    }
    for (std::int32_t index : triangles) {
        if (index < 0 || index >= static_cast<std::int32_t>(vertices.size())) {
            Log::Error("MeshCollider " + name() + ": mesh " + mesh->name +
                       " has a triangle index outside its vertices; the surface stays as it was");
            return;
        }
    }
    m_meshVersion = mesh->version();
    m_sharedMesh = std::move(mesh);
    m_vertices = vertices;
    m_triangles = triangles;
    m_localBounds = BoundsOf(m_blockBounds, m_vertices, std::nullopt);
    m_topologyChanged = true;
    ++m_surfaceVersion;
}

namespace Physics {

void PrepareSurface(const Mesh& mesh) {
    PhysicsDetail::World* world = PhysicsDetail::CurrentWorld();
    const std::vector<glm::vec3>& vertices = mesh.vertices();
    const std::vector<std::int32_t>& triangles = mesh.triangles();
    if (world == nullptr || vertices.empty() || triangles.empty() || triangles.size() % 3 != 0 ||
        (world->prepared && world->prepared->content == mesh.content())) {
        return;
    }
    if (world->spareSurface && world->spareSurface->triangles == triangles) {
        return; // a reload: the world refits the surface it kept
    }
    auto prepared = std::make_unique<PhysicsDetail::PreparedSurface>();
    prepared->content = mesh.content();
    // The vectors are captured by value, so the task works on its own copies whatever happens to
    // the mesh; mutable lets it move them on instead of copying again. The box is measured before
    // they are moved away.
    prepared->building = std::async(std::launch::async, [vertices, triangles]() mutable {
        BlockBounds blocks; // as the collider's snapshot measures it, so the trees match
        const Bounds local = BoundsOf(blocks, vertices, std::nullopt);
        return PhysicsDetail::MakeSurface(std::move(vertices), std::move(triangles), local);
    });
    // A future from std::async waits for its task when destroyed, so replacing a preparation that
    // is still running blocks here until it ends.
    world->prepared = std::move(prepared);
}

} // namespace Physics

Bounds MeshCollider::LocalBounds() const {
    return m_localBounds;
}

} // namespace Engine
