#pragma once
// SkyBoxManager: a ring-and-segment sky dome drawn around the camera, coloured from a zenith,
// a horizon and a sun colour and a sun direction (all derivable from the hour of the day), and
// the fog kept matched to the horizon colour the camera faces.
#include <cstdint>

#include "foundation/node_class.h"
#include "foundation/vector3.h"
#include "platform/d3d8/d3d8.h"

struct SkyColour {
    int32_t r, g, b;
};

// The colour last given to a horizon vertex in one segment's direction.
struct HorizonRecord {
    int32_t r, g, b;
    Vector3 direction;  // (cos a, 0, sin a)
};
static_assert(sizeof(HorizonRecord) == 24, "the colour data block holds 24 bytes per segment");

constexpr int32_t kSkyRingCount = 32;
constexpr int32_t kSkyTrianglesPerSegment = 62;
// Segments a dome may have; more would only make the allocations absurd.
constexpr int32_t kSkyMaxSegments = 1024;

class SkyBoxManager : public NodeClass {
public:
    SkyBoxManager();
    ~SkyBoxManager() override;

    void Build(int32_t segments, float radius, float height);
    void SetTimeOfDay(float hour, float reserved, float overcast, float haze);
    void Recolour();
    void UpdateFog();
    void Render();
    void Reset() override;

    // The dome's vertex buffer lives in the device's default pool: it goes with the device
    // objects and is built again, with the last Build's arguments, when they come back.
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

    void SetHorizonColour(int32_t r, int32_t g, int32_t b) { horizonColour = {r, g, b}; }
    void SetZenithColour(int32_t r, int32_t g, int32_t b) { zenithColour = {r, g, b}; }
    void SetSunColour(int32_t r, int32_t g, int32_t b) { sunColour = {r, g, b}; }
    void SetDarkColour(int32_t r, int32_t g, int32_t b) { darkColour = {r, g, b}; }
    void SetAmbientColour(int32_t r, int32_t g, int32_t b) { ambientColour = {r, g, b}; }
    void SetSunDirection(const Vector3* d);
    void SetSunDirectionXYZ(float x, float y, float z);
    void SetSecondDirection(const Vector3* d);
    void SetSecondDirectionXYZ(float x, float y, float z);

    SkyColour horizonColour;
    SkyColour zenithColour;
    SkyColour sunColour;
    SkyColour darkColour;
    SkyColour ambientColour;
    Vector3 sunDirection;
    Vector3 secondDirection;
    HorizonRecord* horizonRecords;
    float horizonBand;
    float sunPower;
    float domeExtent;
    int32_t segmentCount;
    int32_t triangleCount;  // 0: no dome
    int32_t fogStart;
    int32_t fogEnd;
    IDirect3DVertexBuffer8* vertexBuffer;

private:
    void ReleaseDome();
    // Index of the record whose direction lies nearest d (the first on ties).
    int32_t NearestRecord(const Vector3& d) const;

    bool rebuildPending;  // the device objects were released while a dome existed
    int32_t builtSegments;
    float builtRadius;
    float builtHeight;
};

extern SkyBoxManager* g_skyBoxManager;
