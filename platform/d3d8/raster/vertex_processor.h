#pragma once
// The vertex pipeline: reads one vertex of a flexible vertex format and produces its
// clip-space position and the attributes the pixel pipeline interpolates (lit diffuse and
// specular colours, the fog factor, one texture coordinate pair per active stage).
// Lighting and fog are computed in camera space, as the fixed-function pipeline defines.
#include <cstdint>

#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/vertex_format.h"

namespace raster {

// pos is clip space (x, y, z, w); for pre-transformed vertices it is screen x, y, z, rhw.
struct ClipVertex {
    float pos[4];
    float attr[kMaxAttrs];
};

struct Vec3 {
    float x, y, z;
};

struct PreparedLight {
    DWORD type;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE ambient;
    Vec3 position;   // camera space
    Vec3 direction;  // camera space, towards the light (directional and spot), unit length
    float range;
    float attenuation[3];
    float cosHalfTheta;
    float cosHalfPhi;
    float falloff;
};

struct VertexSetup {
    VertexLayout layout;
    int stageCount = 0;
    int texSet[kMaxStages] = {};  // coordinate set read by each stage
    float worldView[4][4];
    float worldViewProj[4][4];
    float normalMatrix[3][3];
    bool lighting = false;
    bool normalize = false;
    bool localViewer = true;
    bool specular = false;  // SPECULARENABLE: compute the lit specular colour
    DWORD diffuseSource = D3DMCS_COLOR1;
    DWORD specularSource = D3DMCS_COLOR2;
    DWORD ambientSource = D3DMCS_MATERIAL;
    DWORD emissiveSource = D3DMCS_MATERIAL;
    D3DMATERIAL8 material;
    D3DCOLORVALUE globalAmbient;
    int lightCount = 0;
    PreparedLight lights[kMaxLights];
    DWORD fogMode = D3DFOG_NONE;  // vertex fog mode in effect, NONE when fog is off
    bool rangeFog = false;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogDensity = 1.0f;
};

void BuildVertexSetup(const PipelineState& state, const VertexLayout& layout, int stageCount, VertexSetup* setup);

void ProcessVertex(const VertexSetup& setup, const uint8_t* vertex, ClipVertex* out);

}  // namespace raster
