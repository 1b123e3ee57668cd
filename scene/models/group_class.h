#pragma once
// GroupClass: one material's share of a model, a plain triangle list of world vertices with
// one collision record per triangle.
#include <cstdint>

#include "foundation/node_class.h"
#include "scene/vertex_formats.h"

class MaterialClass;
class ModelClass;

// The three edge planes of a triangle (edges 0-1, 1-2, 2-0) and then its face plane, each
// a, b, c, d. A point lies inside when every edge plane gives at most 0.01 for it.
struct TriangleRecord {
    float plane[16];
};

// The largest vertex count of one group: a multiple of 3 that a u16 holds.
constexpr uint16_t kMaxGroupVertices = 65535;

class GroupClass : public NodeClass {
public:
    explicit GroupClass(ModelClass* model);
    ~GroupClass() override;

    void Release();
    // Release, then zero-filled arrays for vertexCount vertices and vertexCount / 3 records.
    bool Allocate(uint16_t count);

    WorldVertex* vertices;
    TriangleRecord* triangles;
    uint16_t vertexCount;
    uint16_t triangleCount;
    MaterialClass* material;
    ModelClass* owner;
};
