/*
 * Builds a texture as a chain of surface levels that it owns, each half the size of the one before
 * down to 1 on a side, and holds its device from construction to destruction. Callers reach a
 * level through GetSurfaceLevel, whose reference is the texture's own, and lock levels through
 * their surfaces. FillView gives the rasterizer the pixel pointers of each level from the LOD on.
 * The destructor flushes queued drawing before it destroys the levels.
 */
#include "platform/d3d8/texture.h"

#include <new>

#include "platform/d3d8/adapter.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/surface.h"

namespace d3d8 {

TextureClass::TextureClass(DeviceClass* device, D3DPOOL pool) : device_(device), pool_(pool)
{
    // Matched by ReleaseInternal in the destructor, so a texture that fails part-way and is
    // released leaves the device count balanced.
    device_->RetainInternal();
}

TextureClass::~TextureClass()
{
    device_->FlushDrawing();  // queued draws may still sample the levels
    // Only the first levelCount_ slots are filled, so a texture dropped part-way through Create
    // destroys just the levels it made.
    for (UINT i = 0; i < levelCount_; ++i) {
        levels_[i]->DestroyOwned();
    }
    device_->ReleaseInternal();
}

UINT TextureClass::FullChainLength(UINT width, UINT height)
{
    // Each pass halves both sides and stops a side at 1; e.g. 256 x 64 gives 256x64, 128x32,
    // 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, 9 levels.
    UINT count = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++count;
    }
    return count;
}

HRESULT TextureClass::Create(DeviceClass* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool, TextureClass** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    D3DCAPS8 caps;
    // Size limits come from the caps of adapter 0; only the DYNAMIC usage flag and the three
    // listed pools are accepted.
    FillDeviceCaps(0, &caps);
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        !IsTextureFormat(format) || (usage & ~static_cast<DWORD>(D3DUSAGE_DYNAMIC)) != 0 ||
        (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT fullChain = FullChainLength(width, height);
    // A count of 0 means the full chain; a count longer than the chain or than the levels_ array
    // is refused.
    if (levels == 0) {
        levels = fullChain;
    }
    if (levels > fullChain || levels > raster::kMaxMipLevels) {
        return D3DERR_INVALIDCALL;
    }

    TextureClass* created = new (std::nothrow) TextureClass(device, pool);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    UINT levelWidth = width;
    UINT levelHeight = height;
    for (UINT i = 0; i < levels; ++i) {
        SurfaceSpec spec;
        spec.width = levelWidth;
        spec.height = levelHeight;
        spec.format = format;
        spec.usage = usage;
        spec.pool = pool;
        SurfaceClass* level = SurfaceClass::CreateOwned(device, created, spec);
        if (level == nullptr) {
            // Dropping the creator's reference destroys the half-made texture, and its destructor
            // destroys the levels made so far.
            created->Release();
            return E_OUTOFMEMORY;
        }
        created->levels_[created->levelCount_++] = level;
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT TextureClass::GetDevice(IDirect3DDevice8** device)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

DWORD TextureClass::SetPriority(DWORD priority)
{
    const DWORD old = priority_;
    // Only managed textures keep a priority; any other texture returns 0, as priority_ never
    // changes.
    if (pool_ == D3DPOOL_MANAGED) {
        priority_ = priority;
    }
    return old;
}

DWORD TextureClass::GetPriority()
{
    return priority_;
}

DWORD TextureClass::SetLOD(DWORD lod)
{
    const DWORD old = lod_;
    // Only managed textures have a level of detail; it is clamped to the last level.
    if (pool_ == D3DPOOL_MANAGED) {
        // E.g. with 5 levels, a lod of 9 becomes 4.
        lod_ = lod < levelCount_ ? lod : levelCount_ - 1;
    }
    return old;
}

DWORD TextureClass::GetLOD()
{
    return lod_;
}

DWORD TextureClass::GetLevelCount()
{
    return levelCount_;
}

HRESULT TextureClass::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levelCount_) {
        return D3DERR_INVALIDCALL;
    }
    return levels_[level]->GetDesc(desc);
}

HRESULT TextureClass::GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel)
{
    if (surfaceLevel == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surfaceLevel = nullptr;
    if (level >= levelCount_) {
        return D3DERR_INVALIDCALL;
    }
    // The level passes its references on to the texture, so the texture's own count is raised for
    // the caller.
    AddRef();
    *surfaceLevel = levels_[level];
    return D3D_OK;
}

HRESULT TextureClass::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (level >= levelCount_) {
        return D3DERR_INVALIDCALL;
    }
    return levels_[level]->LockRect(lockedRect, rect, flags);
}

HRESULT TextureClass::UnlockRect(UINT level)
{
    if (level >= levelCount_) {
        return D3DERR_INVALIDCALL;
    }
    return levels_[level]->UnlockRect();
}

void TextureClass::FillView(raster::TextureView* view) const
{
    *view = raster::TextureView();
    // Levels above lod_ are left out, so the view's first level is level lod_; with 5 levels and
    // lod 2 the view holds 3.
    for (UINT i = lod_; i < levelCount_; ++i) {
        raster::TextureLevelView& out = view->levels[view->levelCount++];
        const SurfaceClass* level = levels_[i];
        out.bits = level->Bits();
        out.width = level->Width();
        out.height = level->Height();
        out.pitch = level->Pitch();
        out.format = level->Format();
    }
}

}  // namespace d3d8
