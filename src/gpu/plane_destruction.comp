#version 310 es
// Cuts holes into the play plane: one thread per mesh vertex lowers the vertex by HolesDepth when
// its horizontal position (x, z) lies strictly inside the polygon ZoneOfDestructionVertices.
//
// plane_destruction_kernel.cpp holds the CPU twin. Both must run the same float operations in
// the same order, so the two backends agree bit for bit: the inside test compares two products of
// differences (no division, which GPUs may approximate, and no multiply-add the compiler could
// fuse into one rounding).
//
// A vertex outside the polygon's bounding box (its vertices' exact minimum and maximum, bounds
// included) cannot be inside, so the edge loop runs only for the few vertices a cut can reach. Each
// work group gathers the box in shared memory first; the CPU twin gathers it once a dispatch.

precision highp float;
precision highp int;

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

// Depth of a hole in world units (>= 0).
uniform float HolesDepth;

// The hole's outline as (world x, world z) pairs in ring order; the ring closes from the last
// vertex to the first. Its vertex count is the buffer's own length.
layout(std430, binding = 0) readonly buffer ZoneOfDestructionVertices {
    vec2 zone[];
};

// The mesh's vertex positions as packed (x, y, z) floats: 12 bytes a vertex, not std430's
// 16-byte vec3 stride.
layout(std430, binding = 1) buffer Result {
    float result[];
};

bool IsBetween(float value, float a, float b) {
    return (a <= value && value <= b) || (b <= value && value <= a);
}

// Even-odd rule with a ray towards +x. A point on the outline (within the rounding of the
// products) is not inside, so the zero-width spike a trail loop closes with lowers nothing, and a
// vertex the outline passes through stays on the intact plane.
bool IsInsidePolygon(vec2 p) {
    uint count = uint(zone.length());
    if (count < 3u) {
        return false;
    }
    bool inside = false;
    uint previous = count - 1u;
    for (uint i = 0u; i < count; ++i) {
        vec2 a = zone[i];
        vec2 b = zone[previous];
        previous = i;
        float across = (p.x - a.x) * (b.y - a.y);
        float along = (p.y - a.y) * (b.x - a.x);
        if (across == along && IsBetween(p.x, a.x, b.x) && IsBetween(p.y, a.y, b.y)) {
            return false;
        }
        if ((a.y > p.y) != (b.y > p.y)) {
            // The edge spans the ray's height; the ray crosses it when p lies left of it.
            bool left = (b.y > a.y) ? (across < along) : (across > along);
            if (left) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The box of the polygon, gathered by the group's first thread while the others wait at one
// barrier. A tree reduction over the whole group needs a barrier per halving, and on a software
// rasteriser such as llvmpipe each barrier costs more than the few dozen loads it shares out. A NaN
// coordinate opens the box to every vertex, so the box never rejects what the exact test could
// decide either way.
shared vec2 groupLow;
shared vec2 groupHigh;

void GroupBox(out vec2 low, out vec2 high) {
    if (gl_LocalInvocationID.x == 0u) {
        const float infinity = uintBitsToFloat(0x7f800000u);
        uint count = uint(zone.length());
        vec2 foldedLow = vec2(infinity);
        vec2 foldedHigh = vec2(-infinity);
        for (uint i = 0u; i < count; ++i) {
            vec2 point = zone[i];
            if (isnan(point.x) || isnan(point.y)) {
                foldedLow = vec2(-infinity);
                foldedHigh = vec2(infinity);
            } else {
                foldedLow = min(foldedLow, point);
                foldedHigh = max(foldedHigh, point);
            }
        }
        groupLow = foldedLow;
        groupHigh = foldedHigh;
    }
    memoryBarrierShared();
    barrier();
    low = groupLow;
    high = groupHigh;
}

void main() {
    // Every thread of the group takes part in the barriers, also those past the last vertex.
    vec2 low;
    vec2 high;
    GroupBox(low, high);
    uint vertex = gl_GlobalInvocationID.x;
    uint vertexCount = uint(result.length()) / 3u;
    if (vertex >= vertexCount) {
        return;
    }
    uint at = vertex * 3u;
    vec2 horizontal = vec2(result[at], result[at + 2u]);
    if (!(horizontal.x >= low.x && horizontal.x <= high.x && horizontal.y >= low.y &&
          horizontal.y <= high.y)) {
        return;
    }
    if (IsInsidePolygon(horizontal)) {
        result[at + 1u] = result[at + 1u] - HolesDepth;
    }
}
