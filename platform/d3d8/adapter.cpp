/*
 * Describes the one adapter of the software Direct3D 8 device: its identifier, its capabilities
 * and its display modes. The mode table is a single static built on the first query. While no
 * started host can report a display, it is refilled from the fixed sizes on every query; once a
 * display read succeeds, it stays as read. Every mode is added through AddMode, which drops
 * duplicates and stops at kMaxModes.
 */
#include "platform/d3d8/adapter.h"

#include <cstring>

#include "platform/host/host.h"

namespace d3d8 {

namespace {

struct ModeSize {
    UINT width;
    UINT height;
};

// The fixed sizes, listed at kRefreshRate when there is no display, and added to a display's list
// only where they fit on its desktop.
constexpr ModeSize kModeSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
constexpr UINT kRefreshRate = 60;

// A fixed identifier: a zeroed or truncated saved configuration must never match it.
constexpr GUID kDeviceIdentifier = {0x51f0e3a2, 0x7c41, 0x4b9e, {0x8d, 0x2a, 0x63, 0x15, 0xc0, 0x9f, 0x44, 0xb7}};

// Truncates to size minus one characters and always terminates, so size must be at least 1.
void CopyText(char* out, size_t size, const char* text)
{
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

}  // namespace

namespace {

constexpr UINT kMaxModes = 64;

struct ModeTable {
    D3DDISPLAYMODE desktop;
    D3DDISPLAYMODE modes[kMaxModes];
    UINT count;
};

// Every mode is given X8R8G8B8 whatever the display uses; all other fields are zero.
D3DDISPLAYMODE Mode(UINT width, UINT height, UINT refreshRate)
{
    D3DDISPLAYMODE mode = {};
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = refreshRate;
    mode.Format = D3DFMT_X8R8G8B8;
    return mode;
}

// Duplicates are judged by width, height and refresh rate only, the format being the same for all.
// The first copy keeps its place, and modes past kMaxModes are dropped without error.
void AddMode(ModeTable* table, const D3DDISPLAYMODE& mode)
{
    for (UINT i = 0; i < table->count; ++i) {
        const D3DDISPLAYMODE& known = table->modes[i];
        if (known.Width == mode.Width && known.Height == mode.Height && known.RefreshRate == mode.RefreshRate) {
            return;
        }
    }
    if (table->count < kMaxModes) {
        table->modes[table->count++] = mode;
    }
}

void FillFixed(ModeTable* table)
{
    table->desktop = Mode(1024, 768, kRefreshRate);
    // Cleared first so the table holds only this fill's modes, not those of an earlier fill.
    table->count = 0;
    for (const ModeSize& size : kModeSizes) {
        AddMode(table, Mode(size.width, size.height, kRefreshRate));
    }
}

// The real display's modes, and the fixed sizes that fit on its desktop: full screen shows
// the desktop's own mode and scales the picture to it, so those sizes show as well.
bool FillFromDisplay(ModeTable* table)
{
    host::Host* current = host::Started();
    if (current == nullptr) {
        return false;
    }
    host::DisplayMode desktop;
    host::DisplayMode modes[kMaxModes];
    int count = 0;
    // Like the no-host case, a failed read returns before the table is touched, so Modes falls
    // back to the fixed list.
    if (!current->ReadDisplay(&desktop, modes, static_cast<int>(kMaxModes), &count)) {
        return false;
    }
    // A non-positive refresh rate is reported as kRefreshRate.
    auto rate = [](int hertz) {
        return hertz > 0 ? static_cast<UINT>(hertz) : kRefreshRate;
    };
    table->desktop =
        Mode(static_cast<UINT>(desktop.width), static_cast<UINT>(desktop.height), rate(desktop.refreshRate));
    table->count = 0;
    // The desktop goes in first, so it is always mode 0 of a table read from a display.
    AddMode(table, table->desktop);
    for (int i = 0; i < count; ++i) {
        AddMode(table, Mode(static_cast<UINT>(modes[i].width), static_cast<UINT>(modes[i].height),
                            rate(modes[i].refreshRate)));
    }
    for (const ModeSize& size : kModeSizes) {
        // A desktop of 1280 x 800, for example, adds 640 x 480, 800 x 600 and 1024 x 768 at the
        // desktop's rate. It does not add 1280 x 1024, which is taller than 800.
        if (size.width <= table->desktop.Width && size.height <= table->desktop.Height) {
            AddMode(table, Mode(size.width, size.height, table->desktop.RefreshRate));
        }
    }
    return true;
}

// Read from the display once a host that has one has started; the fixed table until then.
const ModeTable& Modes()
{
    static ModeTable table;
    static bool fromDisplay = false;
    // A failed display read is retried on the next query; the fixed fill stands in until then.
    if (!fromDisplay) {
        fromDisplay = FillFromDisplay(&table);
        if (!fromDisplay) {
            FillFixed(&table);
        }
    }
    return table;
}

}  // namespace

UINT DisplayModeCount()
{
    return Modes().count;
}

D3DDISPLAYMODE DisplayModeAt(UINT index)
{
    const ModeTable& table = Modes();
    // An index past the end gives a zeroed mode rather than an error.
    return index < table.count ? table.modes[index] : D3DDISPLAYMODE{};
}

D3DDISPLAYMODE DesktopMode()
{
    return Modes().desktop;
}

bool IsListedMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format)
{
    // Each step goes through Modes again, which may still be retrying the display read.
    for (UINT i = 0; i < DisplayModeCount(); ++i) {
        const D3DDISPLAYMODE mode = DisplayModeAt(i);
        // Since every listed mode is X8R8G8B8, any other format never matches.
        if (mode.Width == width && mode.Height == height && mode.Format == format &&
            (refreshRate == 0 || refreshRate == mode.RefreshRate)) {
            return true;
        }
    }
    return false;
}

void FillAdapterIdentifier(D3DADAPTER_IDENTIFIER8* identifier)
{
    // Zeroed first so every field not set below, including the rest of the text buffers, is zero.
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
    // Zeroed first so every capability not named below reads as absent.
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
    // Every texture-operation bit in the mask except the two bump-environment ones.
    caps->TextureOpCaps = 0x01ffffff & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = 8;
    caps->MaxPointSize = 1.0f;
    caps->MaxPrimitiveCount = 0x100000;
    caps->MaxVertexIndex = 0xffff;
    // One stream, matching the single vertex buffer binding the device keeps.
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 256;
}

}  // namespace d3d8
