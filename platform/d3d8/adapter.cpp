#include "platform/d3d8/adapter.h"

#include <cstring>

namespace d3d8 {

namespace {

struct ModeSize {
    UINT width;
    UINT height;
};

constexpr ModeSize kModeSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
constexpr UINT kRefreshRate = 60;

// A fixed identifier: a zeroed or truncated saved configuration must never match it.
constexpr GUID kDeviceIdentifier = {0x51f0e3a2, 0x7c41, 0x4b9e, {0x8d, 0x2a, 0x63, 0x15, 0xc0, 0x9f, 0x44, 0xb7}};

void CopyText(char* out, size_t size, const char* text)
{
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

}  // namespace

UINT DisplayModeCount()
{
    return sizeof(kModeSizes) / sizeof(kModeSizes[0]);
}

D3DDISPLAYMODE DisplayModeAt(UINT index)
{
    D3DDISPLAYMODE mode = {};
    if (index < DisplayModeCount()) {
        mode.Width = kModeSizes[index].width;
        mode.Height = kModeSizes[index].height;
        mode.RefreshRate = kRefreshRate;
        mode.Format = D3DFMT_X8R8G8B8;
    }
    return mode;
}

D3DDISPLAYMODE DesktopMode()
{
    D3DDISPLAYMODE mode = {};
    mode.Width = 1024;
    mode.Height = 768;
    mode.RefreshRate = kRefreshRate;
    mode.Format = D3DFMT_X8R8G8B8;
    return mode;
}

bool IsListedMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format)
{
    for (UINT i = 0; i < DisplayModeCount(); ++i) {
        const D3DDISPLAYMODE mode = DisplayModeAt(i);
        if (mode.Width == width && mode.Height == height && mode.Format == format &&
            (refreshRate == 0 || refreshRate == mode.RefreshRate)) {
            return true;
        }
    }
    return false;
}

void FillAdapterIdentifier(D3DADAPTER_IDENTIFIER8* identifier)
{
    std::memset(identifier, 0, sizeof(*identifier));
    CopyText(identifier->Driver, sizeof(identifier->Driver), "quorvex_d3d8");
    CopyText(identifier->Description, sizeof(identifier->Description), "Quorvex Software Rasterizer");
    identifier->DriverVersion.QuadPart = (static_cast<LONGLONG>(1) << 48) | 1;
    identifier->VendorId = 0x5156;
    identifier->DeviceId = 0x0008;
    identifier->SubSysId = 0;
    identifier->Revision = 1;
    identifier->DeviceIdentifier = kDeviceIdentifier;
    identifier->WHQLLevel = 0;
}

void FillDeviceCaps(UINT adapter, D3DCAPS8* caps)
{
    std::memset(caps, 0, sizeof(*caps));
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = adapter;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    // Transform and lighting run in software: the device asks for software vertex processing.
    caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                    D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                    D3DDEVCAPS_DRAWPRIMITIVES2EX;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps->RasterCaps =
        D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGRANGE;
    caps->ZCmpCaps = 0xff;  // every comparison
    caps->AlphaCmpCaps = 0xff;
    caps->SrcBlendCaps = 0x1fff;  // every blend factor
    caps->DestBlendCaps = 0x1fff;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                              D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps->LineCaps =
        D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    caps->MaxTextureWidth = 2048;
    caps->MaxTextureHeight = 2048;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 2048;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1.0e10f;
    caps->GuardBandLeft = -32768.0f;
    caps->GuardBandTop = -32768.0f;
    caps->GuardBandRight = 32767.0f;
    caps->GuardBandBottom = 32767.0f;
    caps->FVFCaps = 8;  // texture coordinate sets
    caps->TextureOpCaps = 0x01ffffff & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = 8;
    caps->MaxPointSize = 1.0f;
    caps->MaxPrimitiveCount = 0x100000;
    caps->MaxVertexIndex = 0xffff;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 256;
}

}  // namespace d3d8
