#pragma once
// A texture: a chain of mip levels, each a surface whose references are the texture's.
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/pipeline.h"
#include "platform/types/ref_counted.h"

namespace d3d8 {

class DeviceClass;
class SurfaceClass;

class TextureClass final : public RefCounted<IDirect3DTexture8> {
public:
    // levels 0 makes the full chain down to 1 x 1. Returns D3D_OK, D3DERR_INVALIDCALL or
    // E_OUTOFMEMORY.
    static HRESULT Create(DeviceClass* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, TextureClass** texture);

    // Number of levels of a full chain for width x height.
    static UINT FullChainLength(UINT width, UINT height);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override;
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    DeviceClass* Device() const { return device_; }
    // What the rasterizer samples: every level's pixels, from level LOD on.
    void FillView(raster::TextureView* view) const;

private:
    TextureClass(DeviceClass* device, D3DPOOL pool);
    ~TextureClass() override;

    DeviceClass* device_;
    D3DPOOL pool_;
    DWORD priority_ = 0;
    DWORD lod_ = 0;
    UINT levelCount_ = 0;
    SurfaceClass* levels_[raster::kMaxMipLevels] = {};
};

}  // namespace d3d8
