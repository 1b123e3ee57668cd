/*
 * Builds a sky dome of rings and segments into a Direct3D vertex buffer, colours its vertices from
 * hourly sky tables, and draws it centred on the camera. SetTimeOfDay blends two table hours into
 * sun, horizon and zenith colours, fog distances and a sun power. Recolour then rewrites every
 * vertex colour in the locked buffer and, for vertices near the horizon, stores the colour in one
 * record per segment direction. UpdateFog pushes the record facing the camera into the scene
 * manager's fog. Build must run before any colour reaches the dome, and the device release and
 * restore calls rebuild it from the saved parameters.
 */
#include "scene/sky_box_manager.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "foundation/matrix4.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/type_ids.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/material_access.h"
#include "scene/scene_manager.h"
#include "scene/sky_colour_tables.h"
#include "scene/vertex_formats.h"

// The destructor clears this pointer when it points at the manager being destroyed.
SkyBoxManager* g_skyBoxManager = nullptr;

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr float kPi = 3.1415927f;
// Build multiplies this by the segment count to size the staging array that FillDomeTriangles
// writes into.
constexpr uint32_t kPolyStackBytesPerSegment = 37440;  // room for 260 triangles a segment

// For example, -3 gives 0 and 300 gives 255.
int32_t Clamp255(int32_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Truncation towards zero of a value that may be out of [low, high] or no number: held at the
// nearer end, and no number gives low.
int32_t TruncWithin(float value, int32_t low, int32_t high)
{
    // Comparing in double keeps high + 1 exact even for INT32_MAX, and the final cast only ever
    // sees values in (low - 1, high + 1). With 0 and 255: -0.5 gives 0, -1 gives 0, 255.9 gives
    // 255 and 256 gives 255.
    const double v = value;
    if (!(v > static_cast<double>(low) - 1.0)) {
        return low;
    }
    if (v >= static_cast<double>(high) + 1.0) {
        return high;
    }
    return static_cast<int32_t>(v);
}

int32_t TruncChannel(float value)
{
    return TruncWithin(value, 0, 255);
}

// A fog distance: never below zero, and held at the integer range.
int32_t TruncDistance(float value)
{
    return TruncWithin(value, 0, INT32_MAX);
}

// Blends linearly between two hours, then scales by brightness. From 100 to 200 with f 0.25 and
// brightness 0.8 gives (75 + 50)·0.8 = 100.
int32_t BlendHour(int32_t from, int32_t to, float f, float brightness)
{
    return Clamp255(TruncChannel((static_cast<float>(from) * (1.0f - f) + static_cast<float>(to) * f) * brightness));
}

SkyColour BlendColour(const SkyColour& from, const SkyColour& to, float f, float brightness)
{
    return {BlendHour(from.r, to.r, f, brightness), BlendHour(from.g, to.g, f, brightness),
            BlendHour(from.b, to.b, f, brightness)};
}

Vector3 Normalised(float x, float y, float z)
{
    Vector3 v = {x, y, z};
    v.Normalize();
    return v;
}

}  // namespace

// Starts with no dome (no buffer, zero triangles, no records), with horizon and zenith alike and
// the sun along +x.
SkyBoxManager::SkyBoxManager()
    : horizonColour{170, 170, 255}, zenithColour{170, 170, 255}, sunColour{255, 255, 255}, darkColour{20, 20, 32},
      ambientColour{0, 0, 0}, sunDirection{1.0f, 0.0f, 0.0f}, secondDirection{0.0f, 0.0f, 1.0f},
      horizonRecords(nullptr), horizonBand(0.0f), sunPower(1.0f), domeExtent(0.0f), segmentCount(0), triangleCount(0),
      fogStart(0), fogEnd(0), vertexBuffer(nullptr), rebuildPending(false), builtSegments(0), builtRadius(0.0f),
      builtHeight(0.0f)
{
    typeId = kTypeIdSkyBoxManager;
    SetName("SkyBox Manager");
}

SkyBoxManager::~SkyBoxManager()
{
    ReleaseDome();
    if (g_skyBoxManager == this) {
        g_skyBoxManager = nullptr;
    }
}

// The zero counts are what Render, Recolour and UpdateFog test to see whether a dome exists. The
// built parameters are kept for RestoreDeviceObjects.
void SkyBoxManager::ReleaseDome()
{
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    triangleCount = 0;
    segmentCount = 0;
    if (horizonRecords != nullptr) {
        MemFree(horizonRecords);
        horizonRecords = nullptr;
    }
}

// Unlike a device release, this also clears rebuildPending, so a later restore builds nothing.
void SkyBoxManager::Reset()
{
    ReleaseDome();
    rebuildPending = false;
}

namespace {

// The dome's rings from top to bottom: each ring's radius and height on the half ellipse.
struct DomeProfile {
    float ringRadius[kSkyRingCount];
    float ringHeight[kSkyRingCount];
    float extent = 0.0f;  // the widest ring's radius

    // Ring j sits at an angle of j/kSkyRingCount·π from the top, so ring 0 is the apex (radius 0,
    // full height) and the angles stop short of π. Rings past a quarter turn lie below the horizon
    // with negative height. With a single ring the extent stays 0, and Recolour then leaves the
    // dome uncoloured.
    DomeProfile(float radius, float height)
    {
        for (int32_t j = 0; j < kSkyRingCount; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(kSkyRingCount) * kPi;
            ringRadius[j] = std::sin(t) * radius;
            ringHeight[j] = std::cos(t) * height;
            extent = ringRadius[j] > extent ? ringRadius[j] : extent;
        }
    }
};

// Two triangles for every segment between two rings, wound as the dome is seen from inside;
// the second texture coordinates map the whole dome once.
void FillDomeTriangles(const DomeProfile& profile, const Vector3* directions, int32_t segments, WorldVertex* out)
{
    auto corner = [&](int32_t ring, int32_t segment) {
        WorldVertex v = {};
        v.x = profile.ringRadius[ring] * directions[segment].x;
        v.y = profile.ringHeight[ring];
        v.z = profile.ringRadius[ring] * directions[segment].z;
        v.u2 = static_cast<float>(segment) / static_cast<float>(segments);
        v.v2 = static_cast<float>(ring) / static_cast<float>(kSkyRingCount);
        return v;
    };
    for (int32_t j = 1; j < kSkyRingCount; ++j) {
        for (int32_t i = 0; i < segments; ++i) {
            // The last segment wraps to segment 0, closing the ring. Each band between two rings
            // gives 6·segments vertices.
            const int32_t i2 = (i + 1) % segments;
            *out++ = corner(j - 1, i);
            *out++ = corner(j, i2);
            *out++ = corner(j, i);
            *out++ = corner(j, i2);
            *out++ = corner(j - 1, i);
            *out++ = corner(j - 1, i2);
        }
    }
}

// The height nearest the horizon of any vertex, where the horizon colours meet.
float LowestHeight(const WorldVertex* vertices, int32_t count)
{
    // Starts at 10000, which is the result when no vertex is nearer the horizon than that.
    float band = 10000.0f;
    for (int32_t k = 0; k < count; ++k) {
        const float y = std::fabs(vertices[k].y);
        band = y < band ? y : band;
    }
    return band;
}

// A vertex buffer holding a copy of the vertices, or null: a buffer that could not be filled
// whole is let go.
IDirect3DVertexBuffer8* MakeFilledBuffer(IDirect3DDevice8* device, const WorldVertex* vertices, UINT bytes)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    // D3DPOOL_DEFAULT buffers are lost when the device is reset, which is why the dome is released
    // and rebuilt around device loss. Lock with offset and size 0 locks the whole buffer.
    if (device->CreateVertexBuffer(bytes, 0, kWorldVertexFormat, D3DPOOL_DEFAULT, &buffer) != D3D_OK ||
        buffer == nullptr) {
        return nullptr;
    }
    BYTE* data = nullptr;
    if (buffer->Lock(0, 0, &data, 0) != D3D_OK || data == nullptr) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(data, vertices, bytes);
    buffer->Unlock();
    return buffer;
}

}  // namespace

void SkyBoxManager::Build(int32_t segments, float radius, float height)
{
    // A second dome replaces the first.
    Reset();
    // Invalid sizes log a warning and leave no dome. The earlier Reset has already cleared
    // rebuildPending, so a failed rebuild is not retried.
    if (segments < 1 || segments > kSkyMaxSegments || !(radius > 0.0f) || !std::isfinite(radius) ||
        !std::isfinite(height)) {
        LogWarningLine("Sky dome not built: %d segments, radius %g, height %g", static_cast<int>(segments),
                       static_cast<double>(radius), static_cast<double>(height));
        return;
    }
    IDirect3DDevice8* device = EngineDevice();
    if (device == nullptr) {
        return;
    }
    const int32_t N = segments;
    const uint32_t count = static_cast<uint32_t>(N);
    WorldVertex* polyStack =
        static_cast<WorldVertex*>(MemAlloc(count * kPolyStackBytesPerSegment, "Skybox poly-stack", 0));
    Vector3* directions = static_cast<Vector3*>(MemAlloc(count * 12, "Skybox data", 0));
    HorizonRecord* records = static_cast<HorizonRecord*>(MemAlloc(count * 24, "Skybox colour data", 0));
    // If any of the three allocations fails, all three are freed and no dome is left.
    if (polyStack == nullptr || directions == nullptr || records == nullptr) {
        MemFree(polyStack);
        MemFree(directions);
        MemFree(records);
        LogWarningLine("Sky dome not built: no memory for %d segments", static_cast<int>(N));
        return;
    }

    for (int32_t i = 0; i < N; ++i) {
        // The segment directions lie evenly around the horizontal circle: i = 0 points along +x
        // and, with 16 segments, i = 4 points along +z.
        const float a = static_cast<float>(i) / static_cast<float>(N) * kTwoPi;
        directions[i].SetXYZ(std::cos(a), 0.0f, std::sin(a));
        records[i].direction = directions[i];
    }
    const DomeProfile profile(radius, height);
    FillDomeTriangles(profile, directions, N, polyStack);
    const int32_t triangles = kSkyTrianglesPerSegment * N;
    // horizonBand is 1.01 times this value, so the vertices of the ring nearest the horizon fall
    // just inside the band despite rounding.
    const float band = LowestHeight(polyStack, triangles * 3);

    // The dome exists only once its buffer holds every vertex.
    const UINT bytes = static_cast<UINT>(triangles) * 3 * sizeof(WorldVertex);
    IDirect3DVertexBuffer8* buffer = MakeFilledBuffer(device, polyStack, bytes);
    // The staging copies are freed whether or not the buffer was made; only records outlive Build.
    MemFree(polyStack);
    MemFree(directions);
    if (buffer == nullptr) {
        MemFree(records);
        LogWarningLine("Sky dome not built: its vertex buffer could not be made");
        return;
    }

    // State is set only after the buffer is filled, so a failure leaves every count at zero. The
    // build parameters are saved for RestoreDeviceObjects, and Recolour paints the new dome in the
    // current colours.
    segmentCount = N;
    domeExtent = profile.extent;
    horizonBand = 1.01f * band;
    horizonRecords = records;
    vertexBuffer = buffer;
    triangleCount = triangles;
    builtSegments = segments;
    builtRadius = radius;
    builtHeight = height;
    Recolour();
}

void SkyBoxManager::ReleaseDeviceObjects()
{
    // Only a built dome is marked for rebuilding.
    if (triangleCount > 0) {
        ReleaseDome();
        rebuildPending = true;
    }
}

void SkyBoxManager::RestoreDeviceObjects()
{
    if (rebuildPending && EngineDevice() != nullptr) {
        // Cleared before calling Build, whose own Reset clears it as well.
        rebuildPending = false;
        Build(builtSegments, builtRadius, builtHeight);
    }
}

// The second argument is ignored.
void SkyBoxManager::SetTimeOfDay(float hour, float, float overcast, float haze)
{
    // Hours outside the day wrap into it.
    if (!std::isfinite(hour)) {
        hour = 0.0f;
    }
    // For example, -1 wraps to 23 and 25.5 to 1.5, and a non-finite hour becomes midnight. The
    // check below catches a tiny negative remainder that becomes exactly 24 after adding 24.
    hour = std::fmod(hour, 24.0f);
    if (hour < 0.0f) {
        hour += 24.0f;
    }
    if (hour >= 24.0f) {
        hour = 0.0f;
    }
    const int32_t h = static_cast<int32_t>(hour);
    const float f = hour - static_cast<float>(h);
    // At 23.5 the blend runs from hour 23 to hour 0 with f at 0.5.
    const int32_t next = h + 1 == 24 ? 0 : h + 1;

    // A clear sky (overcast 0, haze 0) gives 1.0; full overcast and full haze give 0.3·0.8 = 0.24.
    const float brightness = ((1.0f - overcast) * 0.7f + 0.3f) * ((1.0f - haze) * 0.2f + 0.8f);
    // The sun makes one full turn every 24 hours: at 12 its direction is (0, 1, 0) and at midnight
    // (0, -1, 0).
    const float a = hour * 0.041666668f * kTwoPi;
    const float s = std::sin(a);
    const float c = std::cos(a);
    sunDirection = Normalised(s, -c, 0.0f);
    secondDirection = Normalised(s, c, 0.1f * s);

    sunColour = BlendColour(kSkyHours[h].sun, kSkyHours[next].sun, f, brightness);
    horizonColour = BlendColour(kSkyHours[h].horizon, kSkyHours[next].horizon, f, brightness);
    zenithColour = BlendColour(kSkyHours[h].zenith, kSkyHours[next].zenith, f, brightness);

    const int32_t base = TruncChannel(brightness * haze * 5.0f + 10.0f);
    // c is positive before hour 6 and after hour 18, when the sun direction points down. The
    // ambient colour then gains a little extra, more of it in blue.
    if (c > 0.0f) {
        ambientColour.r = Clamp255(base + static_cast<int32_t>(5.0f * c));
        ambientColour.g = ambientColour.r;
        ambientColour.b = Clamp255(base + static_cast<int32_t>(15.0f * c));
    } else {
        ambientColour = {Clamp255(base), Clamp255(base), Clamp255(base)};
    }

    // Clearer air pushes the fog out: haze 0 gives q 100 and fog from 130 to 1100, while haze 1
    // gives fog from 30 to 100. Over the same range sunPower falls from 5 to 1.
    const float clear = (1.0f - haze) * 10.0f;
    const float q = clear * clear;
    fogStart = TruncDistance(q + 30.0f);
    fogEnd = TruncDistance(q * 10.0f + 100.0f);
    sunPower = (1.0f - haze) * 4.0f + 1.0f;
    Recolour();
}

// Returns the record whose direction has the largest dot product with d; a tie keeps the earlier
// record. Records exist only while the dome does, so callers check triangleCount first.
int32_t SkyBoxManager::NearestRecord(const Vector3& d) const
{
    int32_t best = 0;
    double bestDot = -1.0e30;
    for (int32_t i = 0; i < segmentCount; ++i) {
        const double dot = horizonRecords[i].direction.Dot(d);
        if (dot > bestDot) {
            bestDot = dot;
            best = i;
        }
    }
    return best;
}

void SkyBoxManager::Recolour()
{
    // There is nothing to colour before Build, and a zero extent would divide by zero below.
    if (triangleCount == 0 || vertexBuffer == nullptr || !(domeExtent > 0.0f)) {
        return;
    }
    BYTE* data = nullptr;
    if (vertexBuffer->Lock(0, 0, &data, 0) != D3D_OK || data == nullptr) {
        return;
    }
    WorldVertex* vertices = reinterpret_cast<WorldVertex*>(data);
    const int32_t count = triangleCount * 3;
    for (int32_t k = 0; k < count; ++k) {
        WorldVertex& v = vertices[k];
        int32_t rgb[3];
        // Vertices below the horizon take the horizon colour. Above it, t is the horizontal
        // distance over the widest radius, so the apex (t 0) gets the zenith colour and the widest
        // ring (t 1) the horizon colour.
        if (v.y < 0.0f) {
            rgb[0] = horizonColour.r;
            rgb[1] = horizonColour.g;
            rgb[2] = horizonColour.b;
        } else {
            const float t = std::sqrt(v.x * v.x + v.z * v.z) / domeExtent;
            rgb[0] = static_cast<int32_t>(static_cast<float>(zenithColour.r) * (1.0f - t) +
                                          static_cast<float>(horizonColour.r) * t);
            rgb[1] = static_cast<int32_t>(static_cast<float>(zenithColour.g) * (1.0f - t) +
                                          static_cast<float>(horizonColour.g) * t);
            rgb[2] = static_cast<int32_t>(static_cast<float>(zenithColour.b) * (1.0f - t) +
                                          static_cast<float>(horizonColour.b) * t);
        }

        // The glow takes the cosine's sign along, so no power can make the side of the sky
        // away from the sun glow or give no number.
        Vector3 position = {v.x, v.y, v.z};
        Vector3 sun = sunDirection;
        double k0 = position.Dot(sun, true);
        if (!std::isfinite(k0)) {
            k0 = 0.0;
        }
        float p = static_cast<float>(k0 >= 0.0 ? std::pow(k0, static_cast<double>(sunPower))
                                               : -std::pow(-k0, static_cast<double>(sunPower)));
        if (!std::isfinite(p)) {
            p = 0.0f;
        }
        const int32_t sun3[3] = {sunColour.r, sunColour.g, sunColour.b};
        if (p > 0.0f) {
            // A sun high in the sky dims its own glow; with the sun straight up (y 1) the glow
            // vanishes.
            if (sunDirection.y >= 0.0f) {
                p *= 1.0f - sunDirection.y;
            }
            if (p > 0.0f) {
                for (int32_t ch = 0; ch < 3; ++ch) {
                    // A negative power (haze past its range) makes p far larger than any
                    // channel near the edge of the glow: held at a full channel.
                    const int32_t glow = TruncChannel(static_cast<float>(sun3[ch]) * p);
                    rgb[ch] = glow > rgb[ch] ? glow : rgb[ch];
                }
            }
        } else {
            // Where p is not positive, the vertex is darkened instead: p of -1 keeps 80% of each
            // channel and p of 0 keeps all of it.
            for (int32_t ch = 0; ch < 3; ++ch) {
                rgb[ch] =
                    TruncChannel(static_cast<float>(rgb[ch]) * (p + 1.0f) * 0.2f + static_cast<float>(rgb[ch]) * 0.8f);
            }
        }
        for (int32_t& channel : rgb) {
            channel = Clamp255(channel);
        }
        v.diffuse = 0xFF000000u | (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) |
                    static_cast<uint32_t>(rgb[2]);

        // Vertices within the band store their final colour in the record of the nearest segment
        // direction. When several vertices share a record, the last one written wins.
        if (std::fabs(v.y) <= horizonBand) {
            HorizonRecord& record = horizonRecords[NearestRecord(Normalised(v.x, 0.0f, v.z))];
            record.r = rgb[0];
            record.g = rgb[1];
            record.b = rgb[2];
        }
    }
    vertexBuffer->Unlock();
}

void SkyBoxManager::UpdateFog()
{
    const Camera* camera = CurrentCamera();
    if (triangleCount == 0 || camera == nullptr || g_sceneManager == nullptr) {
        return;
    }
    // The record facing the camera's look direction sets the fog colour. SetFog runs only when
    // that colour differs from the scene's, so new fogStart or fogEnd values alone are not pushed.
    const HorizonRecord& record = horizonRecords[NearestRecord(camera->lookDir)];
    if (g_sceneManager->fogRed == record.r && g_sceneManager->fogGreen == record.g &&
        g_sceneManager->fogBlue == record.b) {
        return;
    }
    g_sceneManager->SetFog(record.r, record.g, record.b, D3DFOG_LINEAR, static_cast<float>(fogStart),
                           static_cast<float>(fogEnd));
}

void SkyBoxManager::Render()
{
    IDirect3DDevice8* device = EngineDevice();
    const Camera* camera = CurrentCamera();
    if (triangleCount == 0 || vertexBuffer == nullptr || device == nullptr || camera == nullptr) {
        return;
    }
    // Translating to the eye keeps the dome centred on the camera, so it never comes nearer as the
    // camera moves.
    Matrix4 world = Matrix4::kIdentity;
    world.m[12] = camera->eye.x;
    world.m[13] = camera->eye.y;
    world.m[14] = camera->eye.z;
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&world));
    ApplySceneMaterial(BlankMaterial());
    // Fog, lighting and depth writes are switched off, so the dome shows its vertex colours and
    // does not hide anything drawn after it. All three are set back to TRUE afterwards, whatever
    // they were before.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    if (g_gameEngine != nullptr) {
        g_gameEngine->primitivesDrawn += static_cast<uint32_t>(triangleCount);
    }
    device->SetStreamSource(0, vertexBuffer, sizeof(WorldVertex));
    device->SetVertexShader(kWorldVertexFormat);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(triangleCount));
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void SkyBoxManager::SetSunDirection(const Vector3* d)
{
    if (d != nullptr) {
        SetSunDirectionXYZ(d->x, d->y, d->z);
    }
}

// Only the direction is stored. The dome's colours change at the next Recolour, and SetTimeOfDay
// overwrites this value.
void SkyBoxManager::SetSunDirectionXYZ(float x, float y, float z)
{
    sunDirection = Normalised(x, y, z);
}

void SkyBoxManager::SetSecondDirection(const Vector3* d)
{
    if (d != nullptr) {
        SetSecondDirectionXYZ(d->x, d->y, d->z);
    }
}

// Stored normalised; SetTimeOfDay overwrites this value too.
void SkyBoxManager::SetSecondDirectionXYZ(float x, float y, float z)
{
    secondDirection = Normalised(x, y, z);
}
