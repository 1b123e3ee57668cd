// The device's Set/Get calls: they check their arguments and store into the state the
// rasterizer reads.
#include <cmath>
#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/texture.h"

namespace d3d8 {

namespace {

// A whitelist of the accepted render-state values. Anything else, including gaps in the enum's
// numbering, is rejected by both Set and Get, so renderStates is only ever indexed by these
// values.
bool IsRenderState(DWORD state)
{
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_LINEPATTERN:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_ZVISIBLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_EDGEANTIALIAS:
    case D3DRS_ZBIAS:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_WRAP0:
    case D3DRS_WRAP1:
    case D3DRS_WRAP2:
    case D3DRS_WRAP3:
    case D3DRS_WRAP4:
    case D3DRS_WRAP5:
    case D3DRS_WRAP6:
    case D3DRS_WRAP7:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_DEBUGMONITORTOKEN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_TWEENFACTOR:
    case D3DRS_BLENDOP:
    case D3DRS_POSITIONORDER:
    case D3DRS_NORMALORDER:
        return true;
    default:
        return false;
    }
}

bool IsStageState(DWORD type)
{
    // Accepts every value from D3DTSS_COLOROP up to, but not including, D3DTSS_STATE_COUNT, except
    // 12.
    return type >= D3DTSS_COLOROP && type < D3DTSS_STATE_COUNT && type != 12;
}

bool IsFiniteNonNegative(float value)
{
    // NaN and infinities fail std::isfinite; negative zero passes, because -0.0f >= 0.0f is true.
    return std::isfinite(value) && value >= 0.0f;
}

// The checks the platform makes of a light before it accepts it.
bool IsValidLight(const D3DLIGHT8& light)
{
    if (light.Type != D3DLIGHT_POINT && light.Type != D3DLIGHT_SPOT && light.Type != D3DLIGHT_DIRECTIONAL) {
        return false;
    }
    if (light.Type != D3DLIGHT_POINT) {
        const D3DVECTOR& d = light.Direction;
        // Written as a negated comparison, so a NaN component fails too, along with a zero-length
        // direction.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) {
            return false;
        }
    }
    // Point and spot lights need a finite, non-negative range and attenuations; directional lights
    // skip these checks.
    if (light.Type != D3DLIGHT_DIRECTIONAL) {
        if (!IsFiniteNonNegative(light.Range) || !IsFiniteNonNegative(light.Attenuation0) ||
            !IsFiniteNonNegative(light.Attenuation1) || !IsFiniteNonNegative(light.Attenuation2)) {
            return false;
        }
    }
    if (light.Type == D3DLIGHT_SPOT) {
        const float pi = 3.14159265358979f;
        // A spot light needs 0 <= Theta <= Phi <= pi, and a NaN fails any of these. For example,
        // Theta 0.5 with Phi 0.4 is rejected.
        if (!(light.Theta >= 0.0f && light.Theta <= light.Phi && light.Phi <= pi)) {
            return false;
        }
    }
    return true;
}

// The row-by-column product a*b: result[r][c] is the sum over k of a[r][k]*b[k][c]. Neither input
// is changed.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[row][k] * b.m[k][column];
            }
            result.m[row][column] = sum;
        }
    }
    return result;
}

}  // namespace

// ---- Transforms ----

HRESULT DeviceClass::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // An unknown transform enum gives a null slot and so a failed call, rather than a write.
    D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *slot = *matrix;
    return D3D_OK;
}

HRESULT DeviceClass::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = *slot;
    return D3D_OK;
}

HRESULT DeviceClass::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3DMATRIX* slot = TransformSlot(state);
    if (slot == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The given matrix applies first: row vectors meet it before the current one.
    *slot = Multiply(*matrix, *slot);
    return D3D_OK;
}

// Maps a transform enum to its storage. View, projection and world 0 live in state_, while the
// eight texture transforms live in the device's own array. D3DTS_WORLD is 256, so WORLDMATRIX(n)
// for n = 1..255 is 257..511 and lands in worldMatrices_[n - 1]; for example, WORLDMATRIX(3) = 259
// maps to index 2.
D3DMATRIX* DeviceClass::TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    const DWORD value = static_cast<DWORD>(state);
    if (value == D3DTS_VIEW) {
        return &state_->view;
    }
    if (value == D3DTS_PROJECTION) {
        return &state_->projection;
    }
    if (value >= D3DTS_TEXTURE0 && value <= D3DTS_TEXTURE7) {
        return &textureTransforms_[value - D3DTS_TEXTURE0];
    }
    if (value == static_cast<DWORD>(D3DTS_WORLD)) {
        return &state_->world;
    }
    if (value > static_cast<DWORD>(D3DTS_WORLD) && value < 256 + kWorldMatrixCount) {
        return &worldMatrices_[value - 257];
    }
    return nullptr;
}

// ---- Viewport and material ----

HRESULT DeviceClass::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const UINT width = params_.BackBufferWidth;
    const UINT height = params_.BackBufferHeight;
    const D3DVIEWPORT8& v = *viewport;
    // X and Y are checked against the size first, so `width - v.X` cannot wrap and no X + Width
    // sum can overflow. For example, width 640, X 600 and Width 50 fail because 50 > 40.
    if (v.Width == 0 || v.Height == 0 || v.X >= width || v.Y >= height || v.Width > width - v.X ||
        v.Height > height - v.Y) {
        return D3DERR_INVALIDCALL;
    }
    // The negated form also rejects NaN depths; MinZ and MaxZ must each lie within [0, 1].
    if (!(v.MinZ >= 0.0f && v.MinZ <= 1.0f && v.MaxZ >= 0.0f && v.MaxZ <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    state_->viewport = v;
    return D3D_OK;
}

HRESULT DeviceClass::GetViewport(D3DVIEWPORT8* viewport)
{
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = state_->viewport;
    return D3D_OK;
}

HRESULT DeviceClass::SetMaterial(const D3DMATERIAL8* material)
{
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The material is stored as given, with no check of its values.
    state_->material = *material;
    return D3D_OK;
}

HRESULT DeviceClass::GetMaterial(D3DMATERIAL8* material)
{
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *material = state_->material;
    return D3D_OK;
}

// ---- Lights ----

void DeviceClass::SyncLightSlots()
{
    // Rebuilds the rasterizer's compact light list from scratch. Clearing it first drops lights
    // that have since been disabled; the enabled device lights are then packed in index order, so
    // enabled indices 2, 5 and 9 land in slots 0, 1 and 2, and any enabled light beyond
    // raster::kMaxLights is left out.
    std::memset(state_->lights, 0, sizeof(state_->lights));
    std::memset(state_->lightEnabled, 0, sizeof(state_->lightEnabled));
    int slot = 0;
    for (DWORD index = 0; index < kDeviceLightSlots && slot < raster::kMaxLights; ++index) {
        if (!lightEnabled_[index]) {
            continue;
        }
        state_->lights[slot] = lights_[index];
        state_->lightEnabled[slot] = TRUE;
        ++slot;
    }
}

HRESULT DeviceClass::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (light == nullptr || index >= kDeviceLightSlots || !IsValidLight(*light)) {
        return D3DERR_INVALIDCALL;
    }
    // Setting a light does not enable it, but the re-sync passes new values for an already enabled
    // light on to the rasterizer.
    lights_[index] = *light;
    lightSet_[index] = true;
    SyncLightSlots();
    return D3D_OK;
}

HRESULT DeviceClass::GetLight(DWORD index, D3DLIGHT8* light)
{
    // An index never given a light by SetLight or LightEnable fails here instead of returning
    // zeros.
    if (light == nullptr || index >= kDeviceLightSlots || !lightSet_[index]) {
        return D3DERR_INVALIDCALL;
    }
    *light = lights_[index];
    return D3D_OK;
}

HRESULT DeviceClass::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kDeviceLightSlots) {
        return D3DERR_INVALIDCALL;
    }
    if (!lightSet_[index]) {
        // Enabling a light never set gives the default one: white, directional, along +z.
        D3DLIGHT8 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
        light.Direction.z = 1.0f;
        lights_[index] = light;
        lightSet_[index] = true;
    }
    // Even disabling a light that was never set creates the default light and marks it set, so a
    // later GetLight or GetLightEnable succeeds.
    lightEnabled_[index] = enable != FALSE;
    SyncLightSlots();
    return D3D_OK;
}

HRESULT DeviceClass::GetLightEnable(DWORD index, BOOL* enable)
{
    if (enable == nullptr || index >= kDeviceLightSlots || !lightSet_[index]) {
        return D3DERR_INVALIDCALL;
    }
    *enable = lightEnabled_[index] ? TRUE : FALSE;
    return D3D_OK;
}

// ---- Render and stage states ----

HRESULT DeviceClass::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (!IsRenderState(state)) {
        return D3DERR_INVALIDCALL;
    }
    // Only the state value is checked; the value itself is stored without any check.
    state_->renderStates[state] = value;
    return D3D_OK;
}

HRESULT DeviceClass::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (value == nullptr || !IsRenderState(state)) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_->renderStates[state];
    return D3D_OK;
}

HRESULT DeviceClass::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= raster::kMaxStages || !IsStageState(type)) {
        return D3DERR_INVALIDCALL;
    }
    // As with render states, the value is stored as given once the stage and type pass.
    state_->stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceClass::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (value == nullptr || stage >= raster::kMaxStages || !IsStageState(type)) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_->stageStates[stage][type];
    return D3D_OK;
}

// ---- Textures ----

HRESULT DeviceClass::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= raster::kMaxStages) {
        return D3DERR_INVALIDCALL;
    }
    TextureClass* bound = nullptr;
    if (texture != nullptr) {
        // Textures are the only base textures this device makes.
        if (texture->GetType() != D3DRTYPE_TEXTURE) {
            return D3DERR_INVALIDCALL;
        }
        // The cast goes through IDirect3DTexture8, the interface TextureClass implements, after
        // GetType has confirmed the object is a texture.
        bound = static_cast<TextureClass*>(static_cast<IDirect3DTexture8*>(texture));
        if (bound->Device() != this) {
            return D3DERR_INVALIDCALL;
        }
        // AddRef comes before the old texture's Release, so binding the same texture again keeps
        // it alive.
        bound->AddRef();
    }
    TextureClass* previous = textures_[stage];
    textures_[stage] = bound;
    if (bound != nullptr) {
        // The view is filled now, and Draw fills it again before each draw to pick up
        // level-of-detail changes.
        bound->FillView(&state_->textures[stage]);
    } else {
        // Unbinding a stage leaves an empty view for the rasterizer.
        state_->textures[stage] = raster::TextureView();
    }
    if (previous != nullptr) {
        previous->Release();
    }
    return D3D_OK;
}

HRESULT DeviceClass::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (texture == nullptr || stage >= raster::kMaxStages) {
        return D3DERR_INVALIDCALL;
    }
    *texture = textures_[stage];
    if (textures_[stage] != nullptr) {
        textures_[stage]->AddRef();
    }
    return D3D_OK;
}

}  // namespace d3d8
