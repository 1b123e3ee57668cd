/*
 * Implements the object's adapter queries, format checks and device creation. Each adapter query
 * first checks the index against kAdapterCount, and each query that names a device type accepts
 * only D3DDEVTYPE_HAL; other types answer D3DERR_NOTAVAILABLE. The display format must be
 * D3DFMT_X8R8G8B8, with a back buffer in that format or D3DFMT_A8R8G8B8, while the depth, texture
 * and caps details come from the adapter and pixel-format helpers. CreateDevice runs the same
 * checks and then hands over to DeviceClass::Create, and Direct3DCreate8 makes the object that
 * everything else is called on.
 */
#include "platform/d3d8/direct3d8.h"

#include <new>

#include "platform/d3d8/adapter.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/pixel_format.h"

namespace d3d8 {

namespace {

bool ValidAdapter(UINT adapter)
{
    return adapter < kAdapterCount;
}

// Only the hardware device exists; asking for the reference or a software device is
// answered as on a machine without one.
HRESULT CheckAdapterAndType(UINT adapter, D3DDEVTYPE deviceType)
{
    if (!ValidAdapter(adapter)) {
        return D3DERR_INVALIDCALL;
    }
    if (deviceType != D3DDEVTYPE_HAL) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

bool IsDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8;
}

}  // namespace

UINT Direct3D8Class::GetAdapterCount()
{
    return kAdapterCount;
}

HRESULT Direct3D8Class::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier)
{
    // Any flag bit other than D3DENUM_NO_WHQL_LEVEL makes the call fail.
    if (!ValidAdapter(adapter) || identifier == nullptr || (flags & ~static_cast<DWORD>(D3DENUM_NO_WHQL_LEVEL)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    FillAdapterIdentifier(identifier);
    return D3D_OK;
}

UINT Direct3D8Class::GetAdapterModeCount(UINT adapter)
{
    // An invalid adapter reports zero modes instead of an error.
    return ValidAdapter(adapter) ? DisplayModeCount() : 0;
}

HRESULT Direct3D8Class::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode)
{
    if (!ValidAdapter(adapter) || displayMode == nullptr || mode >= DisplayModeCount()) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = DisplayModeAt(mode);
    return D3D_OK;
}

HRESULT Direct3D8Class::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    if (!ValidAdapter(adapter) || displayMode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = DesktopMode();
    return D3D_OK;
}

HRESULT Direct3D8Class::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                        D3DFORMAT backBufferFormat, BOOL windowed)
{
    const HRESULT hr = CheckAdapterAndType(adapter, checkType);
    if (FAILED(hr)) {
        return hr;
    }
    // A windowed device must use the desktop's format. For example, a windowed X8R8G8B8 display
    // with an A8R8G8B8 back buffer passes, while an R5G6B5 back buffer gives D3DERR_NOTAVAILABLE.
    if (windowed && displayFormat != DesktopMode().Format) {
        return D3DERR_NOTAVAILABLE;
    }
    if (!IsDisplayFormat(displayFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    // The back buffer is the display's format, or its alpha-carrying twin.
    if (backBufferFormat != displayFormat && backBufferFormat != D3DFMT_A8R8G8B8) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT Direct3D8Class::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                          D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const HRESULT hr = CheckAdapterAndType(adapter, deviceType);
    if (FAILED(hr)) {
        return hr;
    }
    if (!IsDisplayFormat(adapterFormat)) {
        // A wrong adapter format is D3DERR_INVALIDCALL here, while CheckDeviceType answers
        // D3DERR_NOTAVAILABLE for the same case.
        return D3DERR_INVALIDCALL;
    }
    // Depth-stencil usage is tested first, so a usage with both the depth and render-target bits
    // is judged as depth.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        return resourceType == D3DRTYPE_SURFACE && IsDepthFormatSupported(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
        // Only the back buffer is rendered to.
        return resourceType == D3DRTYPE_SURFACE && IsBackBufferFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Plain surfaces and textures share one format list, vertex buffers accept only
    // D3DFMT_VERTEXDATA, and every other resource type is unavailable.
    switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
        return IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
        return checkFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
        return D3DERR_NOTAVAILABLE;
    }
}

// The unnamed windowed flag is ignored; only D3DMULTISAMPLE_NONE is offered, for back-buffer and
// depth formats.
HRESULT Direct3D8Class::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL,
                                                   D3DMULTISAMPLE_TYPE multiSampleType)
{
    const HRESULT hr = CheckAdapterAndType(adapter, deviceType);
    if (FAILED(hr)) {
        return hr;
    }
    if (!IsBackBufferFormat(surfaceFormat) && !IsDepthFormatSupported(surfaceFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    return multiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8Class::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                               D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const HRESULT hr = CheckAdapterAndType(adapter, deviceType);
    if (FAILED(hr)) {
        return hr;
    }
    if (!IsDisplayFormat(adapterFormat)) {
        return D3DERR_INVALIDCALL;
    }
    // Each format is checked on its own; any supported depth format pairs with any supported back
    // buffer.
    return IsBackBufferFormat(renderTargetFormat) && IsDepthFormatSupported(depthStencilFormat) ? D3D_OK
                                                                                                : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8Class::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps)
{
    // A null caps pointer is caught before the adapter and type checks, so it gives
    // D3DERR_INVALIDCALL whatever the device type.
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = CheckAdapterAndType(adapter, deviceType);
    if (FAILED(hr)) {
        return hr;
    }
    FillDeviceCaps(adapter, caps);
    return D3D_OK;
}

HRESULT Direct3D8Class::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                     D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** returnedDevice)
{
    if (returnedDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *returnedDevice = nullptr;
    if (presentationParameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = CheckAdapterAndType(adapter, deviceType);
    if (FAILED(hr)) {
        return hr;
    }
    return DeviceClass::Create(this, adapter, focusWindow, behaviorFlags, presentationParameters, returnedDevice);
}

}  // namespace d3d8

// The version must match D3D_SDK_VERSION exactly. A failed allocation also returns null through
// nothrow new, so a caller cannot tell the two failures apart.
IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new (std::nothrow) d3d8::Direct3D8Class();
}
