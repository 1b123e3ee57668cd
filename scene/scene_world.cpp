// The world batch (free triangles, camera-facing billboards and beams), point lights and fog.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/scene_manager.h"

namespace {

// Fog start and end are float render states passed as a DWORD, so the float's bit pattern is
// copied rather than converted.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

WorldVertex MakeWorldVertex(const Vector3& p, uint32_t colour, float u, float v)
{
    // Zero-initialised, so every field not set here, including the second texture coordinates, is
    // zero.
    WorldVertex vertex = {};
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    vertex.diffuse = colour;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// A sign of -1 subtracts b.
Vector3 Sum(const Vector3& a, const Vector3& b, float sign)
{
    return {a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z};
}

}  // namespace

// Transforms the three vertices by world in place, so the caller's own vertices hold world
// positions afterwards. The sort key is the negated distance from the third vertex to the camera
// eye, so farther triangles get smaller keys; it is 0 without a camera. A full batch or any null
// vertex drops the triangle.
void SceneManager::AddWorldTriangle(WorldVertex* p0, WorldVertex* p1, WorldVertex* p2, MaterialClass* m,
                                    const Matrix4* world)
{
    if (worldTriangles == nullptr || worldTriangles->count >= kSceneBatchSize || p0 == nullptr || p1 == nullptr ||
        p2 == nullptr) {
        return;
    }
    WorldVertex* corners[3] = {p0, p1, p2};
    for (WorldVertex* corner : corners) {
        Vector3 position = {corner->x, corner->y, corner->z};
        if (world != nullptr) {
            position.Transform(*world);
        }
        corner->x = position.x;
        corner->y = position.y;
        corner->z = position.z;
    }
    const uint32_t index = worldTriangles->count;
    WorldVertex* v = &worldTriangles->vertices[index * 3];
    v[0] = *p0;
    v[1] = *p1;
    v[2] = *p2;
    const Camera* camera = CurrentCamera();
    const Vector3 reference = {p2->x, p2->y, p2->z};
    worldTriangles->SortKey[index] = camera != nullptr ? -static_cast<float>(reference.Distance(camera->eye)) : 0.0f;
    worldTriangles->materials[index] = m;
    worldTriangles->count = index + 1;
}

// The quad spans size along the camera's right and up directions on each side of pos, so it is
// 2·size across and faces the camera. Both triangles share one key taken from pos. Returns index +
// 1, the index of the second triangle: with 10 triangles already queued, the billboard takes slots
// 10 and 11 and 11 is returned. A return of -1 means nothing was added.
int32_t SceneManager::AddBillboard(const Vector3* pos, float size, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b,
                                   uint8_t a)
{
    const Camera* camera = CurrentCamera();
    if (worldTriangles == nullptr || pos == nullptr || camera == nullptr ||
        kSceneBatchSize - worldTriangles->count < 2) {
        return -1;
    }
    Vector3 R = camera->rightDir;
    R.Scale(size);
    Vector3 U = camera->upDir;
    U.Scale(size);
    const Vector3 rightUp = Sum(Sum(*pos, R, 1.0f), U, 1.0f);
    const Vector3 rightDown = Sum(Sum(*pos, R, 1.0f), U, -1.0f);
    const Vector3 leftDown = Sum(Sum(*pos, R, -1.0f), U, -1.0f);
    const Vector3 leftUp = Sum(Sum(*pos, R, -1.0f), U, 1.0f);
    const uint32_t colour = PackColour(r, g, b, a);

    const uint32_t index = worldTriangles->count;
    WorldVertex* v = &worldTriangles->vertices[index * 3];
    v[0] = MakeWorldVertex(rightUp, colour, 1.0f, 1.0f);
    v[1] = MakeWorldVertex(rightDown, colour, 1.0f, 0.0f);
    v[2] = MakeWorldVertex(leftDown, colour, 0.0f, 0.0f);
    v[3] = MakeWorldVertex(leftDown, colour, 0.0f, 0.0f);
    v[4] = MakeWorldVertex(leftUp, colour, 0.0f, 1.0f);
    v[5] = MakeWorldVertex(rightUp, colour, 1.0f, 1.0f);
    const float key = -static_cast<float>(pos->Distance(camera->eye));
    for (uint32_t i = index; i < index + 2; ++i) {
        worldTriangles->SortKey[i] = key;
        worldTriangles->materials[i] = m;
    }
    worldTriangles->count = index + 2;
    return static_cast<int32_t>(index + 1);
}

int32_t SceneManager::AddBillboardXYZ(float x, float y, float z, float size, MaterialClass* m, uint8_t r, uint8_t g,
                                      uint8_t b, uint8_t a)
{
    const Vector3 pos = {x, y, z};
    return AddBillboard(&pos, size, m, r, g, b, a);
}

void SceneManager::AddBeam(const Vector3* from, const Vector3* to, float width, MaterialClass* m, uint8_t r, uint8_t g,
                           uint8_t b, uint8_t a)
{
    const Camera* camera = CurrentCamera();
    if (worldTriangles == nullptr || from == nullptr || to == nullptr || camera == nullptr ||
        kSceneBatchSize - worldTriangles->count < 2) {
        return;
    }
    Vector3 d = *to;
    d.Subtract(*from);
    Vector3 n = camera->lookDir;
    // The offset comes from the look direction crossed with the beam, so it lies across both the
    // beam and the view. The quad's long edges run at plus and minus side from the beam's centre
    // line.
    n.Cross(d, true);
    Vector3 side = n;
    side.Scale(-(width / 2.0f));
    const uint32_t colour = PackColour(r, g, b, a);

    const uint32_t index = worldTriangles->count;
    WorldVertex* v = &worldTriangles->vertices[index * 3];
    v[0] = MakeWorldVertex(Sum(*from, side, 1.0f), colour, 0.0f, 0.0f);
    v[1] = MakeWorldVertex(Sum(*from, side, -1.0f), colour, 1.0f, 0.0f);
    v[2] = MakeWorldVertex(Sum(*to, side, -1.0f), colour, 1.0f, 1.0f);
    v[3] = MakeWorldVertex(Sum(*to, side, -1.0f), colour, 1.0f, 1.0f);
    v[4] = MakeWorldVertex(Sum(*to, side, 1.0f), colour, 0.0f, 1.0f);
    v[5] = MakeWorldVertex(Sum(*from, side, 1.0f), colour, 0.0f, 0.0f);
    // Both triangles are keyed by the distance from the beam's midpoint to the eye.
    const Vector3 middle = {(from->x + to->x) / 2.0f, (from->y + to->y) / 2.0f, (from->z + to->z) / 2.0f};
    const float key = -static_cast<float>(middle.Distance(camera->eye));
    for (uint32_t i = index; i < index + 2; ++i) {
        worldTriangles->SortKey[i] = key;
        worldTriangles->materials[i] = m;
    }
    worldTriangles->count = index + 2;
}

void SceneManager::AddBeamXYZ(float x1, float y1, float z1, float x2, float y2, float z2, float width, MaterialClass* m,
                              uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const Vector3 from = {x1, y1, z1};
    const Vector3 to = {x2, y2, z2};
    AddBeam(&from, &to, width, m, r, g, b, a);
}

uint32_t SceneManager::MaxLights() const
{
    // Returns zero without device caps, so no light can be added then.
    const D3DCAPS8* caps = EngineDeviceCaps();
    return caps != nullptr ? static_cast<uint32_t>(caps->MaxActiveLights) : 0u;
}

// lightIndex is the next free light slot; each accepted light takes it and moves it on. A light
// beyond the device's maximum is ignored.
void SceneManager::AddLight(const D3DLIGHT8* light)
{
    IDirect3DDevice8* device = EngineDevice();
    if (light == nullptr || device == nullptr || lightIndex >= MaxLights()) {
        return;
    }
    device->SetLight(lightIndex, light);
    device->LightEnable(lightIndex, TRUE);
    ++lightIndex;
}

void SceneManager::SetPointLightAt(uint32_t index, float x, float y, float z, float r, float g, float b, float range)
{
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {r, g, b, 0.0f};
    light.Specular = {r, g, b, 0.0f};
    light.Ambient = {r, g, b, 0.0f};
    light.Position = {x, y, z};
    // With Attenuation0 at 1 and Attenuation1 at 1/range, the light falls to 1/(1 + d/range),
    // which is half strength at d = range. For example, range 10 at distance 10 gives 1/(1+1).
    light.Range = range;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 1.0f / range;
    IDirect3DDevice8* device = EngineDevice();
    if (device != nullptr) {
        device->SetLight(index, &light);
        device->LightEnable(index, TRUE);
    }
}

// Also queues a small white billboard with glowMaterial at the light's position. Whether that
// billboard fits in the batch does not affect the result. Returns the slot used, or -1 when every
// slot is taken or range is not positive.
int32_t SceneManager::AddPointLight(float x, float y, float z, float r, float g, float b, float range)
{
    // A light without reach lights nothing and would divide by zero.
    if (lightIndex >= MaxLights() || !(range > 0.0f)) {
        return -1;
    }
    const uint32_t index = lightIndex;
    SetPointLightAt(index, x, y, z, r, g, b, range);
    AddBillboardXYZ(x, y, z, 0.2f, glowMaterial, 255, 255, 255, 255);
    ++lightIndex;
    return static_cast<int32_t>(index);
}

// Sets a slot directly without touching lightIndex, so it may rewrite a light placed by AddLight
// or AddPointLight.
void SceneManager::SetPointLight(uint32_t index, float x, float y, float z, float r, float g, float b, float range)
{
    if (index < MaxLights() && range > 0.0f) {
        SetPointLightAt(index, x, y, z, r, g, b, range);
    }
}

void SceneManager::DisableAllLights()
{
    IDirect3DDevice8* device = EngineDevice();
    if (device == nullptr) {
        return;
    }
    const uint32_t count = MaxLights();
    // Only switches the lights off; lightIndex keeps its value.
    for (uint32_t i = 0; i < count; ++i) {
        device->LightEnable(i, FALSE);
    }
}

void SceneManager::SetFog(int32_t r, int32_t g, int32_t b, int32_t FogMode, float start, float end)
{
    IDirect3DDevice8* device = EngineDevice();
    if (device != nullptr) {
        device->SetRenderState(D3DRS_FOGENABLE, FogMode != 0 ? TRUE : FALSE);
    }
    // Each channel keeps its low eight bits, so 300 becomes 44. They are stored even without a
    // device, because ClearColour and the sky box's UpdateFog read them.
    fogRed = r & 0xFF;
    fogGreen = g & 0xFF;
    fogBlue = b & 0xFF;
    fogColour = 0xFF000000u | (static_cast<uint32_t>(fogRed) << 16) | (static_cast<uint32_t>(fogGreen) << 8) |
                static_cast<uint32_t>(fogBlue);
    if (device == nullptr) {
        return;
    }
    device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    // Linear fog runs between start and end. Any other non-zero mode is set as the vertex fog mode
    // with a fixed density of 0.001, and start and end go unused.
    if (FogMode == D3DFOG_LINEAR) {
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    } else {
        device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, static_cast<DWORD>(FogMode));
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.001f));
    }
}
