#pragma once
// ModelClass: a static mesh in memory and in device vertex buffers. Its children are one
// GroupClass per material and its LightClass point lights (newest first); the group buffer
// array mirrors the groups in child order with their vertex buffers, and the light array the
// lights. Both arrays, once made, follow every group or light added later, and everything
// that walks them stops at the records they hold. Models are children of the Scene Manager.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "foundation/vector3.h"
#include "platform/d3d8/d3d8.h"

class GroupClass;
class LightClass;
class MaterialClass;
class SceneManager;

constexpr int32_t kModelNameSize = 32;

struct InstanceGroup {
    IDirect3DVertexBuffer8* vertexBuffer;
    uint16_t vertexCount;
    MaterialClass* material;
    GroupClass* group;
};

class ModelClass : public NodeListClass {
public:
    ModelClass();
    ~ModelClass() override;
    // A model going away is forgotten by everything of the scene that refers to it.
    void OnKill() override;

    void Clear();
    // Null unless vertexCount is a multiple of 3 (or when memory runs out).
    GroupClass* AddGroup(uint16_t vertexCount, MaterialClass* material);
    LightClass* AddLight();

    // Both move the vertices and keep the normals, collision records, lights and vertex
    // buffers in step with them.
    void ReCentre();
    void RotateAboutY(float degrees);

    void ComputeBounds();
    void BuildCollisionPlanes(bool flatNormals);

    void ReleaseDeviceObjects();
    void CreateDeviceObjects();
    void RestoreDeviceObjects() { CreateDeviceObjects(); }

    void FreeGroupBuffers();
    // count zero-filled records (releasing an old array first).
    bool AllocateGroupBuffers(uint16_t count);
    void FreeLightArray();
    bool AllocateLightArray(uint16_t count);
    // A vertex buffer for one record, only with a device and while the record has none.
    bool CreateGroupBuffer(InstanceGroup* record, uint16_t count);

    char name[kModelNameSize];
    Vector3 centre;
    Vector3 halfExtents;
    float radius;
    uint16_t lightCount;
    uint16_t groupCount;
    InstanceGroup* groupBuffers;
    LightClass** lights;
    SceneManager* owner;
    uint8_t collidable;
    // The records the two arrays hold (0 without an array): the bound of every walk over them.
    uint16_t groupBufferCount;
    uint16_t lightArrayCount;

private:
    // Fills the vertex buffers again when they exist (after the vertices moved).
    void RefillDeviceObjects();
    // The light array again from the light children.
    void FillLightArray();
    // The group buffer array again with one record per group, keeping the buffers it has;
    // a group added since gets an empty record until the buffers are next created.
    void MirrorGroupBuffers();
};

// The model's groups and lights in child order, the dead left out.
GroupClass* FirstGroup(const ModelClass* model);
GroupClass* NextGroup(const GroupClass* group);
