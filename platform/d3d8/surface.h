#pragma once
// A surface: a rectangle of pixels in one format, rows top-down, pitch in bytes.
#include <memory>

#include "platform/d3d8/d3d8.h"
#include "platform/types/ref_counted.h"

namespace d3d8 {

class DeviceClass;

struct SurfaceSpec {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    bool lockable = true;
    // Bytes a row and in all; zero takes them from the colour format. Depth surfaces give
    // their own, as the rasterizer chooses their storage.
    INT pitch = 0;
    UINT storageBytes = 0;
};

class SurfaceClass final : public RefCounted<IDirect3DSurface8> {
public:
    // A surface that counts its own references and keeps its device alive. Null when the
    // memory cannot be had.
    static SurfaceClass* CreateStandalone(DeviceClass* device, const SurfaceSpec& spec);
    // A texture level: its references are the texture's, which destroys it with DestroyOwned.
    static SurfaceClass* CreateOwned(DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec);
    void DestroyOwned();
    // A back or depth buffer: the device holds it, and a caller's references keep the device
    // alive. DetachFromDevice gives up the device's hold: the surface goes at once when no
    // caller has it, else its pixels are freed and it lives on until its last Release.
    static SurfaceClass* CreateDeviceBuffer(DeviceClass* device, const SurfaceSpec& spec);
    void DetachFromDevice();

    // A texture level passes its references on to its texture.
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // Direct access for the device, the rasterizer and the loader.
    BYTE* Bits() { return bits_.get(); }
    const BYTE* Bits() const { return bits_.get(); }
    INT Pitch() const { return pitch_; }
    UINT Width() const { return spec_.width; }
    UINT Height() const { return spec_.height; }
    D3DFORMAT Format() const { return spec_.format; }
    DeviceClass* Device() const { return device_; }

private:
    enum class Kind {
        kStandalone,
        kTextureLevel,
        kDeviceBuffer
    };

    SurfaceClass(Kind kind, DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec);
    ~SurfaceClass() override;
    void FirstReferenceTaken() override;
    void LastReferenceGone() override;
    static SurfaceClass* Make(Kind kind, DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec);
    bool Allocate();

    Kind kind_;
    DeviceClass* device_;
    IUnknown* owner_;
    bool deviceHolds_ = true;  // device buffer still in use by its device
    SurfaceSpec spec_;
    INT pitch_ = 0;
    UINT size_ = 0;
    std::unique_ptr<BYTE[]> bits_;
    bool locked_ = false;
};

}  // namespace d3d8
