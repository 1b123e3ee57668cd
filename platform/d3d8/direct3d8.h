/*
 * Declares the object behind the IDirect3D8 interface as a final class built on
 * RefCounted<IDirect3D8>, with one override for each interface call from adapter queries and
 * format checks through to device creation. Its destructor is private, so outside code cannot
 * place one on the stack or delete it through a Direct3D8Class pointer.
 */
#pragma once
// The Direct3D 8 object: one adapter, its modes and checks, and device creation.
#include "platform/d3d8/d3d8.h"
#include "platform/types/ref_counted.h"

namespace d3d8 {

// final, so no class can derive from it and add state or overrides.
class Direct3D8Class final : public RefCounted<IDirect3D8> {
public:
    Direct3D8Class() = default;

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** returnedDevice) override;

private:
    // The destructor overrides a virtual one, so a delete through a base-class pointer still
    // reaches it.
    ~Direct3D8Class() override = default;
};

}  // namespace d3d8
