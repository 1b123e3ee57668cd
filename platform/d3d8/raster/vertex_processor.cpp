/*
 * Turns one source vertex into a ClipVertex holding a clip-space position, lit or copied colours,
 * a fog factor and per-stage texture coordinates. BuildVertexSetup must run first. It folds into a
 * VertexSetup the combined matrices, the normal matrix, the resolved material colour sources, the
 * enabled lights moved to camera space, and the fog settings. ProcessVertex then reads only that
 * setup and the raw vertex bytes. Lighting and fog work in camera space, so lights are transformed
 * by the view matrix alone.
 */
#include "platform/d3d8/raster/vertex_processor.h"

#include <cmath>
#include <cstring>

namespace raster {

namespace {

float FloatState(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // Render states hold floats as raw bits; a NaN or infinite value reads as zero.
    return std::isfinite(f) ? f : 0.0f;
}

void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row-vector convention: a point times out is the point times a, then b, so world *
            // view applies world first.
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
}

Vec3 TransformPoint(const float m[4][4], const Vec3& v)
{
    // Treats v as a row vector with w = 1, so row 3 adds the translation; the fourth column is not
    // read.
    return Vec3{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
}

Vec3 TransformDirection(const float m[4][4], const Vec3& v)
{
    // The same product without the translation row, for directions.
    return Vec3{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalized(const Vec3& v)
{
    float len = std::sqrt(Dot(v, v));
    // A zero or NaN length returns the zero vector instead of dividing by it.
    if (!(len > 0.0f)) {
        return Vec3{0.0f, 0.0f, 0.0f};
    }
    return Vec3{v.x / len, v.y / len, v.z / len};
}

// The inverse transpose of the upper 3x3 of m, which carries normals.
void NormalMatrix(const float m[4][4], float out[3][3])
{
    float a = m[0][0], b = m[0][1], c = m[0][2];
    float d = m[1][0], e = m[1][1], f = m[1][2];
    float g = m[2][0], h = m[2][1], i = m[2][2];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A near-singular matrix has no usable inverse, so its upper 3x3 is copied as it stands.
    if (!(std::fabs(det) > 1e-30f)) {
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                out[r][col] = m[r][col];
            }
        }
        return;
    }
    float inv = 1.0f / det;
    // Cofactor matrix divided by the determinant is the inverse transpose.
    out[0][0] = (e * i - f * h) * inv;
    out[0][1] = -(d * i - f * g) * inv;
    out[0][2] = (d * h - e * g) * inv;
    out[1][0] = -(b * i - c * h) * inv;
    out[1][1] = (a * i - c * g) * inv;
    out[1][2] = -(a * h - b * g) * inv;
    out[2][0] = (b * f - c * e) * inv;
    out[2][1] = -(a * f - c * d) * inv;
    out[2][2] = (a * e - b * d) * inv;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

DWORD ReadDword(const uint8_t* p)
{
    DWORD d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

D3DCOLORVALUE ToColourValue(DWORD argb)
{
    // The packed ARGB channels become floats in 0..1.
    return D3DCOLORVALUE{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                         (argb >> 24) / 255.0f};
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float FogFactor(const VertexSetup& s, float distance)
{
    switch (s.fogMode) {
    case D3DFOG_LINEAR:
        // With start equal to end the ramp has no width, so the factor steps from 1 before the end
        // to 0 at or beyond it.
        if (s.fogEnd == s.fogStart) {
            return distance < s.fogEnd ? 1.0f : 0.0f;
        }
        // The factor falls from 1 at fogStart to 0 at fogEnd: start 10, end 50 and distance 20
        // give 30 / 40 = 0.75.
        return Clamp01((s.fogEnd - distance) / (s.fogEnd - s.fogStart));
    case D3DFOG_EXP:
        // Density 0.1 at distance 10 gives exp(-1), about 0.37; EXP2 squares the product, so it
        // gives the same at 10 but exp(-4) instead of exp(-2) at 20.
        return Clamp01(std::exp(-s.fogDensity * distance));
    case D3DFOG_EXP2: {
        float t = s.fogDensity * distance;
        return Clamp01(std::exp(-t * t));
    }
    default:
        // FOG_NONE and unknown modes leave the factor at 1.
        return 1.0f;
    }
}

}  // namespace

void BuildVertexSetup(const PipelineState& state, const VertexLayout& layout, int stageCount, VertexSetup* setup)
{
    const DWORD* rs = state.renderStates;
    setup->layout = layout;
    setup->stageCount = stageCount;
    for (int s = 0; s < stageCount; ++s) {
        // Only the low three bits choose the coordinate set; higher bits of TEXCOORDINDEX are
        // ignored.
        setup->texSet[s] = static_cast<int>(state.stageStates[s][D3DTSS_TEXCOORDINDEX] & 7);
    }
    // worldView is kept apart from worldViewProj because lighting and fog need camera-space
    // positions.
    Multiply(state.world.m, state.view.m, setup->worldView);
    Multiply(setup->worldView, state.projection.m, setup->worldViewProj);
    // Normals take the inverse transpose of worldView, so non-uniform scaling keeps them
    // perpendicular to surfaces.
    NormalMatrix(setup->worldView, setup->normalMatrix);
    // Pre-transformed vertices are never lit, whatever the LIGHTING state.
    setup->lighting = !layout.pretransformed && rs[D3DRS_LIGHTING] != FALSE;
    setup->normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    setup->localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    setup->specular = rs[D3DRS_SPECULARENABLE] != FALSE;
    bool colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    // With COLORVERTEX off every source is the material; a value above COLOR2 also falls back.
    auto source = [&](DWORD value) -> DWORD {
        if (!colourVertex) {
            return D3DMCS_MATERIAL;
        }
        // A colour source the vertex does not carry falls back to the material.
        if (value == D3DMCS_COLOR1 && layout.diffuseOffset < 0) {
            return D3DMCS_MATERIAL;
        }
        if (value == D3DMCS_COLOR2 && layout.specularOffset < 0) {
            return D3DMCS_MATERIAL;
        }
        return value <= D3DMCS_COLOR2 ? value : D3DMCS_MATERIAL;
    };
    setup->diffuseSource = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    setup->specularSource = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
    setup->ambientSource = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    setup->emissiveSource = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    setup->material = state.material;
    setup->globalAmbient = ToColourValue(rs[D3DRS_AMBIENT]);
    setup->lightCount = 0;
    if (setup->lighting) {
        // Enabled point, spot and directional lights are packed densely from index 0, so
        // lightCount counts only those; other types are skipped.
        for (int i = 0; i < kMaxLights; ++i) {
            if (!state.lightEnabled[i]) {
                continue;
            }
            const D3DLIGHT8& l = state.lights[i];
            if (l.Type != D3DLIGHT_POINT && l.Type != D3DLIGHT_SPOT && l.Type != D3DLIGHT_DIRECTIONAL) {
                continue;
            }
            PreparedLight& p = setup->lights[setup->lightCount++];
            p.type = l.Type;
            p.diffuse = l.Diffuse;
            p.specular = l.Specular;
            p.ambient = l.Ambient;
            // The view matrix alone moves the light into the same camera space as the eye
            // positions from worldView.
            p.position = TransformPoint(state.view.m, Vec3{l.Position.x, l.Position.y, l.Position.z});
            Vec3 dir = TransformDirection(state.view.m, Vec3{l.Direction.x, l.Direction.y, l.Direction.z});
            dir = Normalized(dir);
            // Negated so it points from the surface toward the light: directional lights use it as
            // toLight, and spot lights compare it with toLight.
            p.direction = Vec3{-dir.x, -dir.y, -dir.z};
            p.range = l.Range;
            p.attenuation[0] = l.Attenuation0;
            p.attenuation[1] = l.Attenuation1;
            p.attenuation[2] = l.Attenuation2;
            // Theta and Phi are full cone angles; storing the cosines of their halves makes the
            // spot test one dot product and a compare.
            p.cosHalfTheta = std::cos(l.Theta * 0.5f);
            p.cosHalfPhi = std::cos(l.Phi * 0.5f);
            p.falloff = l.Falloff;
        }
    }
    setup->fogMode = D3DFOG_NONE;
    if (!layout.pretransformed && rs[D3DRS_FOGENABLE] != FALSE) {
        // Vertex fog; a table mode, which this pipeline evaluates per vertex too, wins
        // when both are set.
        DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        // Values above LINEAR are not fog modes and leave fog off.
        if (mode <= D3DFOG_LINEAR) {
            setup->fogMode = mode;
        }
        // Range fog applies only to vertex fog; with a table mode set, depth is used.
        setup->rangeFog = rs[D3DRS_RANGEFOGENABLE] != FALSE && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
        setup->fogStart = FloatState(rs[D3DRS_FOGSTART]);
        setup->fogEnd = FloatState(rs[D3DRS_FOGEND]);
        setup->fogDensity = FloatState(rs[D3DRS_FOGDENSITY]);
    }
}

namespace {

// The light one light gives a vertex, summed into the three totals.
struct LightSums {
    float ambient[3];
    float diffuse[3];
    float specular[3];
};

// Point and spot lights fade as 1 / (a0 + a1 * d + a2 * d * d), and a denominator of zero or less
// gives no fading; directional lights are unattenuated.
void AddLight(const VertexSetup& s, const PreparedLight& l, const Vec3& eye, const Vec3& normal, const Vec3& toViewer,
              LightSums* sums)
{
    Vec3 toLight;
    float atten = 1.0f;
    if (l.type == D3DLIGHT_DIRECTIONAL) {
        toLight = l.direction;
    } else {
        Vec3 d{l.position.x - eye.x, l.position.y - eye.y, l.position.z - eye.z};
        float dist = std::sqrt(Dot(d, d));
        if (dist > l.range) {
            return;  // beyond its range a light gives nothing, ambient included
        }
        toLight = dist > 0.0f ? Vec3{d.x / dist, d.y / dist, d.z / dist} : Vec3{0.0f, 0.0f, 0.0f};
        float denom = l.attenuation[0] + l.attenuation[1] * dist + l.attenuation[2] * dist * dist;
        // For example, attenuation (1, 0.5, 0) at distance 2 gives 1 / 2.
        atten = denom > 0.0f ? 1.0f / denom : 1.0f;
        if (l.type == D3DLIGHT_SPOT) {
            float rho = Dot(l.direction, toLight);
            // Outside the outer cone the spot gives nothing. Between the cones the factor ramps
            // from 0 at phi to 1 at theta, raised to falloff. Inside theta it is full.
            if (rho <= l.cosHalfPhi) {
                atten = 0.0f;
            } else if (rho <= l.cosHalfTheta) {
                float span = l.cosHalfTheta - l.cosHalfPhi;
                float t = span > 0.0f ? (rho - l.cosHalfPhi) / span : 1.0f;
                // A falloff of exactly 1 skips pow, as t to the power 1 is t.
                atten *= (l.falloff == 1.0f) ? t : std::pow(t, l.falloff);
            }
        }
    }
    // Ambient is added before the facing test, so lights behind the surface still add ambient.
    sums->ambient[0] += l.ambient.r * atten;
    sums->ambient[1] += l.ambient.g * atten;
    sums->ambient[2] += l.ambient.b * atten;
    float ndotl = Dot(normal, toLight);
    if (ndotl <= 0.0f) {
        return;
    }
    sums->diffuse[0] += l.diffuse.r * ndotl * atten;
    sums->diffuse[1] += l.diffuse.g * ndotl * atten;
    sums->diffuse[2] += l.diffuse.b * ndotl * atten;
    if (s.specular) {
        // Half-vector between the viewer and light directions; the highlight is (N·H)^Power, and a
        // Power of 0 or less gives a full highlight.
        Vec3 h = Normalized(Vec3{toViewer.x + toLight.x, toViewer.y + toLight.y, toViewer.z + toLight.z});
        float ndoth = Dot(normal, h);
        if (ndoth > 0.0f) {
            float p = s.material.Power > 0.0f ? std::pow(ndoth, s.material.Power) : 1.0f;
            sums->specular[0] += l.specular.r * p * atten;
            sums->specular[1] += l.specular.g * p * atten;
            sums->specular[2] += l.specular.b * p * atten;
        }
    }
}

// The vertex normal in camera space (zero without one).
Vec3 CameraNormal(const VertexSetup& s, const uint8_t* v)
{
    // Without a normal every ndotl is 0, so a lit vertex gets only emissive and ambient light.
    if (s.layout.normalOffset < 0) {
        return Vec3{0.0f, 0.0f, 0.0f};
    }
    const uint8_t* np = v + s.layout.normalOffset;
    Vec3 n{ReadFloat(np), ReadFloat(np + 4), ReadFloat(np + 8)};
    const float(*nm)[3] = s.normalMatrix;
    Vec3 normal{n.x * nm[0][0] + n.y * nm[1][0] + n.z * nm[2][0], n.x * nm[0][1] + n.y * nm[1][1] + n.z * nm[2][1],
                n.x * nm[0][2] + n.y * nm[1][2] + n.z * nm[2][2]};
    // Without NORMALIZENORMALS, a scaling worldView leaves normals scaled, which scales diffuse
    // and specular with them.
    return s.normalize ? Normalized(normal) : normal;
}

// Lit diffuse and specular colours of a vertex at `eye` (camera space), from the lights and
// the material sources.
void LightVertex(const VertexSetup& s, const uint8_t* v, const Vec3& eye, DWORD diffuse, DWORD specular,
                 ClipVertex* out)
{
    const Vec3 normal = CameraNormal(s, v);
    D3DCOLORVALUE vd = ToColourValue(diffuse);
    D3DCOLORVALUE vs = ToColourValue(specular);
    // Each material colour comes from the vertex diffuse, the vertex specular or the material, as
    // the sources were resolved in BuildVertexSetup.
    auto pick = [&](DWORD src, const D3DCOLORVALUE& mat) -> D3DCOLORVALUE {
        return src == D3DMCS_COLOR1 ? vd : (src == D3DMCS_COLOR2 ? vs : mat);
    };
    D3DCOLORVALUE cd = pick(s.diffuseSource, s.material.Diffuse);
    D3DCOLORVALUE cs = pick(s.specularSource, s.material.Specular);
    D3DCOLORVALUE ca = pick(s.ambientSource, s.material.Ambient);
    D3DCOLORVALUE ce = pick(s.emissiveSource, s.material.Emissive);
    // Global ambient seeds the ambient sum, so it is scaled by the ambient colour like each
    // light's ambient.
    LightSums sums{{s.globalAmbient.r, s.globalAmbient.g, s.globalAmbient.b}, {0, 0, 0}, {0, 0, 0}};
    // Without a local viewer, the viewer lies along +z for every vertex.
    Vec3 toViewer = s.localViewer ? Normalized(Vec3{-eye.x, -eye.y, -eye.z}) : Vec3{0.0f, 0.0f, 1.0f};
    for (int i = 0; i < s.lightCount; ++i) {
        AddLight(s, s.lights[i], eye, normal, toViewer, &sums);
    }
    // Each channel is emissive + ambient * ambient sum + diffuse * diffuse sum, clamped and scaled
    // to 0..255; alpha is the diffuse source's alpha.
    out->attr[kAttrDiffuse + 0] = Clamp01(ce.r + ca.r * sums.ambient[0] + cd.r * sums.diffuse[0]) * 255.0f;
    out->attr[kAttrDiffuse + 1] = Clamp01(ce.g + ca.g * sums.ambient[1] + cd.g * sums.diffuse[1]) * 255.0f;
    out->attr[kAttrDiffuse + 2] = Clamp01(ce.b + ca.b * sums.ambient[2] + cd.b * sums.diffuse[2]) * 255.0f;
    out->attr[kAttrDiffuse + 3] = Clamp01(cd.a) * 255.0f;
    // Specular alpha is not written here; fog has its own attribute.
    out->attr[kAttrSpecular + 0] = Clamp01(cs.r * sums.specular[0]) * 255.0f;
    out->attr[kAttrSpecular + 1] = Clamp01(cs.g * sums.specular[1]) * 255.0f;
    out->attr[kAttrSpecular + 2] = Clamp01(cs.b * sums.specular[2]) * 255.0f;
}

// The vertex's own colours, unlit.
void CopyColours(DWORD diffuse, DWORD specular, ClipVertex* out)
{
    // Kept on the same 0..255 scale as LightVertex's output.
    out->attr[kAttrDiffuse + 0] = static_cast<float>((diffuse >> 16) & 0xFF);
    out->attr[kAttrDiffuse + 1] = static_cast<float>((diffuse >> 8) & 0xFF);
    out->attr[kAttrDiffuse + 2] = static_cast<float>(diffuse & 0xFF);
    out->attr[kAttrDiffuse + 3] = static_cast<float>(diffuse >> 24);
    out->attr[kAttrSpecular + 0] = static_cast<float>((specular >> 16) & 0xFF);
    out->attr[kAttrSpecular + 1] = static_cast<float>((specular >> 8) & 0xFF);
    out->attr[kAttrSpecular + 2] = static_cast<float>(specular & 0xFF);
}

// Each stage's coordinates, from the set it reads (zero when the vertex lacks it).
void CopyTexCoords(const VertexSetup& s, const uint8_t* v, ClipVertex* out)
{
    const VertexLayout& layout = s.layout;
    for (int st = 0; st < s.stageCount; ++st) {
        int set = s.texSet[st];
        float u = 0.0f;
        float w = 0.0f;
        // A stage naming a set the vertex lacks gets (0, 0); a one-component set gives a second
        // coordinate of 0, and components past the second are dropped.
        if (set < layout.texCount) {
            const uint8_t* tp = v + layout.texOffset[set];
            u = ReadFloat(tp);
            if (layout.texComponents[set] >= 2) {
                w = ReadFloat(tp + 4);
            }
        }
        out->attr[kAttrTex + 2 * st] = u;
        out->attr[kAttrTex + 2 * st + 1] = w;
    }
}

}  // namespace

void ProcessVertex(const VertexSetup& s, const uint8_t* v, ClipVertex* out)
{
    const VertexLayout& layout = s.layout;
    Vec3 position{ReadFloat(v), ReadFloat(v + 4), ReadFloat(v + 8)};
    // A missing diffuse reads opaque white, and a missing specular reads black.
    DWORD diffuse = layout.diffuseOffset >= 0 ? ReadDword(v + layout.diffuseOffset) : 0xFFFFFFFFu;
    DWORD specular = layout.specularOffset >= 0 ? ReadDword(v + layout.specularOffset) : 0u;
    float fog = 1.0f;

    if (layout.pretransformed) {
        out->pos[0] = position.x;
        out->pos[1] = position.y;
        out->pos[2] = position.z;
        float rhw = ReadFloat(v + 12);
        // A non-positive or non-finite rhw is replaced by 1.
        out->pos[3] = (rhw > 0.0f && std::isfinite(rhw)) ? rhw : 1.0f;
        // Pre-transformed vertices carry their own fog factor in the specular alpha.
        if (layout.specularOffset >= 0) {
            fog = (specular >> 24) / 255.0f;
        }
    } else {
        const float(*m)[4] = s.worldViewProj;
        out->pos[0] = position.x * m[0][0] + position.y * m[1][0] + position.z * m[2][0] + m[3][0];
        out->pos[1] = position.x * m[0][1] + position.y * m[1][1] + position.z * m[2][1] + m[3][1];
        out->pos[2] = position.x * m[0][2] + position.y * m[1][2] + position.z * m[2][2] + m[3][2];
        out->pos[3] = position.x * m[0][3] + position.y * m[1][3] + position.z * m[2][3] + m[3][3];
        // The camera-space position is computed only when lighting or fog needs it.
        bool needCamera = s.lighting || s.fogMode != D3DFOG_NONE;
        Vec3 eye = needCamera ? TransformPoint(s.worldView, position) : Vec3{0, 0, 0};
        if (s.lighting) {
            LightVertex(s, v, eye, diffuse, specular, out);
        }
        if (s.fogMode != D3DFOG_NONE) {
            // Range fog uses the true distance from the eye; otherwise the camera-space depth |z|
            // is used.
            float distance = s.rangeFog ? std::sqrt(Dot(eye, eye)) : std::fabs(eye.z);
            fog = FogFactor(s, distance);
        }
    }
    // Lit vertices already have colours from LightVertex; unlit ones, pre-transformed ones
    // included, copy the vertex's own.
    if (!s.lighting) {
        CopyColours(diffuse, specular, out);
    }
    // Stays 1 unless fog or a pre-transformed specular alpha set it.
    out->attr[kAttrFog] = fog;
    CopyTexCoords(s, v, out);
}

}  // namespace raster
