/*
 * A model is a node whose live Group and Light children hold its geometry and lights in model
 * space. A geometry edit such as ReCentre or RotateAboutY rebuilds the collision records from the
 * vertices and, when device objects exist, refills the vertex buffers. CreateDeviceObjects builds
 * a pointer array of lights and one InstanceGroup record per group; each record holds a vertex
 * buffer copied from its group's vertices, which InstanceClass::Render draws. groupCount and
 * lightCount count added children. Adding a child while these arrays exist rebuilds them.
 */
#include "scene/models/model_class.h"

#include <cmath>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "foundation/matrix4.h"
#include "foundation/memory_hooks.h"
#include "foundation/plane.h"
#include "scene/models/group_class.h"
#include "scene/models/light_class.h"
#include "scene/scene_manager.h"

namespace {

// Returns the first node from node onward with the given type that is not flagged dead, so killed
// children that are still linked are skipped.
NodeClass* NextLive(NodeClass* node, TypeId type)
{
    for (; node != nullptr; node = node->next) {
        if (node->typeId == type && !node->HasFlag(kNodeDead)) {
            return node;
        }
    }
    return nullptr;
}

Vector3 PositionOf(const WorldVertex& v)
{
    return Vector3{v.x, v.y, v.z};
}

// Releases the vertex buffers of count records.
void ReleaseRecords(InstanceGroup* records, uint16_t count)
{
    // Only non-null buffers are released, and each is nulled so a second pass does nothing.
    for (uint16_t i = 0; i < count; ++i) {
        if (records[i].vertexBuffer != nullptr) {
            records[i].vertexBuffer->Release();
            records[i].vertexBuffer = nullptr;
        }
    }
}

void StorePlane(float* out, const Plane& p)
{
    out[0] = p.a;
    out[1] = p.b;
    out[2] = p.c;
    out[3] = p.d;
}

}  // namespace

GroupClass* FirstGroup(const ModelClass* model)
{
    // A null model has no groups.
    return model != nullptr ? static_cast<GroupClass*>(NextLive(model->firstChild, kTypeIdGroup)) : nullptr;
}

GroupClass* NextGroup(const GroupClass* group)
{
    // group must not be null.
    return static_cast<GroupClass*>(NextLive(group->next, kTypeIdGroup));
}

ModelClass::ModelClass()
    : name{}, centre{0.0f, 0.0f, 0.0f}, halfExtents{0.0f, 0.0f, 0.0f}, radius(0.0f), lightCount(0), groupCount(0),
      groupBuffers(nullptr), lights(nullptr), owner(nullptr), collidable(0), groupBufferCount(0), lightArrayCount(0)
{
    typeId = kTypeIdModel;
}

ModelClass::~ModelClass()
{
    Clear();
}

void ModelClass::OnKill()
{
    if (owner != nullptr) {
        owner->ForgetModel(this);
    }
}

void ModelClass::Clear()
{
    // Records are freed before the groups are killed, so no record is left holding a group
    // pointer.
    FreeGroupBuffers();
    FreeLightArray();
    // Only group and light children are killed; other children stay.
    for (NodeClass* child = firstChild; child != nullptr; child = child->next) {
        if (child->typeId == kTypeIdGroup || child->typeId == kTypeIdLight) {
            Kill(child);
        }
    }
    PurgeDead();
    groupCount = 0;
    lightCount = 0;
}

GroupClass* ModelClass::AddGroup(uint16_t vertexCount, MaterialClass* material)
{
    // Groups are triangle lists: 9 vertices are accepted, 10 refused.
    if (vertexCount % 3 != 0) {
        return nullptr;
    }
    GroupClass* group = NewTracked<GroupClass>("GroupClass", this);
    if (group == nullptr) {
        return nullptr;
    }
    // A group whose arrays could not be made is deleted before it becomes a child.
    if (!group->Allocate(vertexCount)) {
        DeleteTrackedNode(group);
        return nullptr;
    }
    AddChild(group);
    group->SetName("Group");
    group->material = material;
    ++groupCount;
    // Rebuilt only if records exist. Existing buffers move to the new array; the new group gets no
    // buffer here.
    if (groupBuffers != nullptr) {
        MirrorGroupBuffers();
    }
    return group;
}

LightClass* ModelClass::AddLight()
{
    LightClass* light = NewTracked<LightClass>("LightClass", this);
    if (light == nullptr) {
        return nullptr;
    }
    AddChild(light);
    light->SetName("Light");
    ++lightCount;
    // The light array is refilled only if it already exists.
    if (lights != nullptr) {
        FillLightArray();
    }
    return light;
}

void ModelClass::ReCentre()
{
    // centre is the value left by the last ComputeBounds.
    const Vector3 offset = centre;
    for (GroupClass* g = FirstGroup(this); g != nullptr; g = NextGroup(g)) {
        for (uint16_t i = 0; i < g->vertexCount; ++i) {
            g->vertices[i].x -= offset.x;
            g->vertices[i].y -= offset.y;
            g->vertices[i].z -= offset.z;
        }
    }
    for (NodeClass* n = NextLive(firstChild, kTypeIdLight); n != nullptr; n = NextLive(n->next, kTypeIdLight)) {
        static_cast<LightClass*>(n)->position.Subtract(offset);
    }
    // After the shift the box sits on the origin; halfExtents and radius do not change with a
    // shift.
    centre.Zero();
    // Vertices moved, so the records are rebuilt; false keeps the vertex normals.
    BuildCollisionPlanes(false);
    RefillDeviceObjects();
}

void ModelClass::RotateAboutY(float degrees)
{
    Matrix4 rotation;
    rotation.FromAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, degrees);
    for (GroupClass* g = FirstGroup(this); g != nullptr; g = NextGroup(g)) {
        for (uint16_t i = 0; i < g->vertexCount; ++i) {
            WorldVertex& v = g->vertices[i];
            Vector3 p = PositionOf(v);
            p.Transform(rotation);
            Vector3 n{v.nx, v.ny, v.nz};
            n.Transform(rotation);  // no translation in a rotation
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
        }
    }
    for (NodeClass* n = NextLive(firstChild, kTypeIdLight); n != nullptr; n = NextLive(n->next, kTypeIdLight)) {
        static_cast<LightClass*>(n)->position.Transform(rotation);
    }
    // A rotation changes the box, so the bounds are recomputed.
    ComputeBounds();
    BuildCollisionPlanes(false);
    RefillDeviceObjects();
}

void ModelClass::ComputeBounds()
{
    // A model with no vertices gets zero centre, halfExtents and radius.
    Vector3 low{0.0f, 0.0f, 0.0f};
    Vector3 high{0.0f, 0.0f, 0.0f};
    bool first = true;
    for (GroupClass* g = FirstGroup(this); g != nullptr; g = NextGroup(g)) {
        for (uint16_t i = 0; i < g->vertexCount; ++i) {
            const WorldVertex& v = g->vertices[i];
            if (first) {
                low = high = PositionOf(v);
                first = false;
                continue;
            }
            low.x = std::fmin(low.x, v.x);
            low.y = std::fmin(low.y, v.y);
            low.z = std::fmin(low.z, v.z);
            high.x = std::fmax(high.x, v.x);
            high.y = std::fmax(high.y, v.y);
            high.z = std::fmax(high.z, v.z);
        }
    }
    halfExtents = high;
    // Example: low (-1, 0, 2) and high (3, 4, 2) give halfExtents (2, 2, 0), centre (1, 2, 2) and
    // radius sqrt(8), about 2.83.
    halfExtents.Subtract(low).Scale(0.5f);
    centre = low;
    centre.Add(halfExtents);
    radius = static_cast<float>(halfExtents.Length());
}

void ModelClass::BuildCollisionPlanes(bool flatNormals)
{
    for (GroupClass* g = FirstGroup(this); g != nullptr; g = NextGroup(g)) {
        for (uint16_t k = 0; k < g->triangleCount; ++k) {
            // Triangle k uses vertices 3k, 3k+1 and 3k+2.
            WorldVertex* v = &g->vertices[k * 3];
            const Vector3 p[3] = {PositionOf(v[0]), PositionOf(v[1]), PositionOf(v[2])};
            Plane face;
            face.FromPoints(p[0], p[1], p[2]);
            const Vector3 n{face.a, face.b, face.c};
            // With flatNormals each corner takes the face normal, so the triangle shades flat.
            if (flatNormals) {
                for (int32_t i = 0; i < 3; ++i) {
                    v[i].nx = n.x;
                    v[i].ny = n.y;
                    v[i].nz = n.z;
                }
            }
            float* record = g->triangles[k].plane;
            for (int32_t e = 0; e < 3; ++e) {
                const Vector3& a = p[e];
                const Vector3& b = p[(e + 1) % 3];
                // a + n lies off the face, so each edge plane contains the edge and the face
                // normal and stands perpendicular to the face.
                Vector3 up = a;
                up.Add(n);
                Plane edge;
                edge.FromPoints(a, b, up);
                StorePlane(record + e * 4, edge);
            }
            // The face plane is stored at offset 12, where SegmentHitsTriangle reads it.
            StorePlane(record + 12, face);
        }
    }
}

void ModelClass::FreeGroupBuffers()
{
    if (groupBuffers == nullptr) {
        return;
    }
    // Buffers are released before the record array itself is freed.
    ReleaseRecords(groupBuffers, groupBufferCount);
    MemFree(groupBuffers);
    groupBuffers = nullptr;
    groupBufferCount = 0;
}

bool ModelClass::AllocateGroupBuffers(uint16_t count)
{
    FreeGroupBuffers();
    // At least one record is allocated, but the count is kept as given, so count 0 gives a
    // non-null array with groupBufferCount 0.
    const uint32_t records = count > 0 ? count : 1u;
    groupBuffers = static_cast<InstanceGroup*>(
        MemAlloc(static_cast<uint32_t>(sizeof(InstanceGroup)) * records, "Instance groups", kTrackLineBuffer));
    groupBufferCount = groupBuffers != nullptr ? count : 0;
    return groupBuffers != nullptr;
}

void ModelClass::FreeLightArray()
{
    MemFree(lights);
    lights = nullptr;
    lightArrayCount = 0;
}

bool ModelClass::AllocateLightArray(uint16_t count)
{
    FreeLightArray();
    const uint32_t records = count > 0 ? count : 1u;
    lights = static_cast<LightClass**>(
        MemAlloc(static_cast<uint32_t>(sizeof(LightClass*)) * records, "Model lights", kTrackLineBuffer));
    // On a failed allocation the count is 0 and lights is null.
    lightArrayCount = lights != nullptr ? count : 0;
    return lights != nullptr;
}

void ModelClass::FillLightArray()
{
    // The array is sized by lightCount; the loop stops at that size even if more live lights are
    // found.
    if (!AllocateLightArray(lightCount)) {
        return;
    }
    uint16_t k = 0;
    for (NodeClass* n = NextLive(firstChild, kTypeIdLight); n != nullptr && k < lightArrayCount;
         n = NextLive(n->next, kTypeIdLight)) {
        lights[k++] = static_cast<LightClass*>(n);
    }
}

void ModelClass::MirrorGroupBuffers()
{
    // The old array is taken aside first, so the FreeGroupBuffers inside AllocateGroupBuffers
    // cannot release its buffers.
    InstanceGroup* old = groupBuffers;
    const uint16_t oldCount = groupBufferCount;
    groupBuffers = nullptr;
    groupBufferCount = 0;
    if (AllocateGroupBuffers(groupCount)) {
        uint16_t k = 0;
        for (GroupClass* g = FirstGroup(this); g != nullptr && k < groupBufferCount; g = NextGroup(g), ++k) {
            for (uint16_t i = 0; i < oldCount; ++i) {
                // Records are matched by group pointer. The moved record is emptied in the old
                // array so the release below skips it.
                if (old[i].group == g) {
                    groupBuffers[k] = old[i];
                    old[i] = InstanceGroup{};
                    break;
                }
            }
        }
    }
    // Buffers of groups no longer found are released here, and so are all old buffers if the new
    // array could not be made.
    ReleaseRecords(old, oldCount);
    MemFree(old);
}

bool ModelClass::CreateGroupBuffer(InstanceGroup* record, uint16_t count)
{
    IDirect3DDevice8* device = EngineDevice();
    // A record that already holds a buffer is refused.
    if (device == nullptr || record->vertexBuffer != nullptr) {
        return false;
    }
    if (device->CreateVertexBuffer(static_cast<UINT>(count) * sizeof(WorldVertex), 0, kWorldVertexFormat,
                                   D3DPOOL_DEFAULT, &record->vertexBuffer) != D3D_OK) {
        record->vertexBuffer = nullptr;
        return false;
    }
    record->vertexCount = count;
    return true;
}

void ModelClass::ReleaseDeviceObjects()
{
    FreeLightArray();
    FreeGroupBuffers();
}

void ModelClass::CreateDeviceObjects()
{
    FillLightArray();
    // AllocateGroupBuffers frees the old records and buffers first, so each call rebuilds
    // everything.
    if (!AllocateGroupBuffers(groupCount)) {
        return;
    }
    uint16_t k = 0;
    for (GroupClass* g = FirstGroup(this); g != nullptr && k < groupBufferCount; g = NextGroup(g), ++k) {
        InstanceGroup* record = &groupBuffers[k];
        CreateGroupBuffer(record, g->vertexCount);
        // The loop stops at the first buffer that fails; later groups get no buffer.
        if (record->vertexBuffer == nullptr) {
            return;
        }
        record->material = g->material;
        const UINT bytes = static_cast<UINT>(g->vertexCount) * sizeof(WorldVertex);
        BYTE* data = nullptr;
        if (record->vertexBuffer->Lock(0, bytes, &data, 0) != D3D_OK || data == nullptr) {
            // A buffer that could not be filled is not kept, so nothing draws garbage.
            record->vertexBuffer->Release();
            record->vertexBuffer = nullptr;
            record->vertexCount = 0;
            return;
        }
        std::memcpy(data, g->vertices, bytes);
        // group is set only after a successful copy; MirrorGroupBuffers matches records by it.
        record->group = g;
        record->vertexBuffer->Unlock();
    }
}

void ModelClass::RefillDeviceObjects()
{
    // Buffers are refilled only while device objects exist.
    if (groupBuffers != nullptr) {
        CreateDeviceObjects();
    }
}
