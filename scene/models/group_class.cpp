/*
 * Owns a group's vertex and triangle-record arrays through MemAlloc and MemFree. Allocate always
 * starts with Release, so arrays are replaced rather than grown, and both counts are 0 whenever
 * the arrays are null.
 */
#include "scene/models/group_class.h"

#include "foundation/memory_hooks.h"

GroupClass::GroupClass(ModelClass* model)
    : vertices(nullptr), triangles(nullptr), vertexCount(0), triangleCount(0), material(nullptr), owner(model)
{
    typeId = kTypeIdGroup;
}

GroupClass::~GroupClass()
{
    Release();
}

void GroupClass::Release()
{
    MemFree(vertices);
    MemFree(triangles);
    vertices = nullptr;
    triangles = nullptr;
    vertexCount = 0;
    triangleCount = 0;
}

bool GroupClass::Allocate(uint16_t count)
{
    Release();
    // Vertices past a multiple of 3 get no record: 7 vertices give 2 records.
    const uint16_t triangleTotal = static_cast<uint16_t>(count / 3);
    // At least one element is asked for even when count is 0, though the stored counts stay 0.
    vertices = static_cast<WorldVertex*>(MemAlloc(static_cast<uint32_t>(sizeof(WorldVertex)) * (count > 0 ? count : 1u),
                                                  "Group Verts", kTrackLineBuffer));
    triangles = static_cast<TriangleRecord*>(
        MemAlloc(static_cast<uint32_t>(sizeof(TriangleRecord)) * (triangleTotal > 0 ? triangleTotal : 1u),
                 "Group Planes", kTrackLineBuffer));
    if (vertices == nullptr || triangles == nullptr) {
        Release();
        return false;
    }
    vertexCount = count;
    triangleCount = triangleTotal;
    return true;
}
