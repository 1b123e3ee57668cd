/*
 * Gives each surface a zero-filled pixel block and ties its lifetime to one of three owners. A
 * standalone surface counts its own references and holds the device for its whole life. A texture
 * level passes AddRef and Release to its texture, which deletes it through DestroyOwned. A device
 * buffer starts with no references and is kept by its device until DetachFromDevice, and it holds
 * the device only while callers reference it. LockRect flushes queued drawing before it hands out
 * the pixels, and a surface takes one lock at a time.
 */
#include "platform/d3d8/surface.h"

#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/pixel_format.h"

namespace d3d8 {

// A device buffer starts at zero so that only callers' references are counted; the other kinds
// start at one, the creator's.
SurfaceClass::SurfaceClass(Kind kind, DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec)
    : RefCounted(kind == Kind::kDeviceBuffer ? 0 : 1), kind_(kind), device_(device), owner_(owner), spec_(spec)
{
}

SurfaceClass::~SurfaceClass() = default;

bool SurfaceClass::Allocate()
{
    pitch_ = spec_.pitch;
    // A zero pitch is taken from the format; e.g. width 640 in a 4-byte format gives 2560 bytes a
    // row.
    if (pitch_ == 0) {
        pitch_ = static_cast<INT>(spec_.width * ColourFormatBytes(spec_.format));
    }
    // storageBytes, when set, replaces pitch * height; e.g. 2560 * 480 = 1228800 bytes. A size of
    // zero or above 0x7fffffff is refused.
    const unsigned long long bytes =
        spec_.storageBytes != 0 ? spec_.storageBytes : static_cast<unsigned long long>(pitch_) * spec_.height;
    if (bytes == 0 || bytes > 0x7fffffffull) {
        return false;
    }
    size_ = static_cast<UINT>(bytes);
    bits_.reset(new (std::nothrow) BYTE[size_]);
    if (!bits_) {
        return false;
    }
    std::memset(bits_.get(), 0, size_);
    return true;
}

SurfaceClass* SurfaceClass::Make(Kind kind, DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec)
{
    SurfaceClass* surface = new (std::nothrow) SurfaceClass(kind, device, owner, spec);
    if (surface == nullptr) {
        return nullptr;
    }
    // Allocation is checked before the device is retained, so this delete needs no matching
    // release.
    if (!surface->Allocate()) {
        delete surface;
        return nullptr;
    }
    // Only a surface of its own counts towards the device for its whole life.
    if (kind == Kind::kStandalone) {
        device->RetainInternal();
    }
    return surface;
}

SurfaceClass* SurfaceClass::CreateStandalone(DeviceClass* device, const SurfaceSpec& spec)
{
    return Make(Kind::kStandalone, device, nullptr, spec);
}

SurfaceClass* SurfaceClass::CreateOwned(DeviceClass* device, IUnknown* owner, const SurfaceSpec& spec)
{
    return Make(Kind::kTextureLevel, device, owner, spec);
}

SurfaceClass* SurfaceClass::CreateDeviceBuffer(DeviceClass* device, const SurfaceSpec& spec)
{
    return Make(Kind::kDeviceBuffer, device, nullptr, spec);
}

void SurfaceClass::DestroyOwned()
{
    delete this;
}

void SurfaceClass::DetachFromDevice()
{
    // No caller holds the surface, so the device was its last owner.
    if (References() == 0) {
        delete this;
        return;
    }
    // A caller that still holds it keeps a surface without pixels: Bits returns null, LockRect
    // fails, and with deviceHolds_ false the last Release deletes it.
    deviceHolds_ = false;
    bits_.reset();
    locked_ = false;
}

ULONG SurfaceClass::AddRef()
{
    if (kind_ == Kind::kTextureLevel) {
        return owner_->AddRef();
    }
    return RefCounted::AddRef();
}

ULONG SurfaceClass::Release()
{
    if (kind_ == Kind::kTextureLevel) {
        return owner_->Release();
    }
    return RefCounted::Release();
}

// A standalone surface counts all its references; a device buffer only the callers', each
// first of which holds the device for them.
void SurfaceClass::FirstReferenceTaken()
{
    // This device reference is given back in LastReferenceGone.
    if (kind_ == Kind::kDeviceBuffer) {
        device_->RetainInternal();
    }
}

void SurfaceClass::LastReferenceGone()
{
    // Read before the delete, after which no member may be touched.
    DeviceClass* device = device_;
    // A buffer its device still holds stays; the device's own release may then destroy it.
    if (kind_ == Kind::kStandalone || !deviceHolds_) {
        delete this;
    }
    // A standalone surface gives back the hold taken in Make; a device buffer gives back the one
    // its first caller reference took.
    device->ReleaseInternal();
}

HRESULT SurfaceClass::GetDevice(IDirect3DDevice8** device)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT SurfaceClass::GetContainer(REFIID, void** container)
{
    if (container == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Without interface identifiers the only answer is the real container: the texture of a
    // level, the device for any other surface.
    IUnknown* result = owner_ != nullptr ? owner_ : static_cast<IUnknown*>(device_);
    // The caller gets its own reference, as with GetDevice.
    result->AddRef();
    *container = result;
    return D3D_OK;
}

HRESULT SurfaceClass::GetDesc(D3DSURFACE_DESC* desc)
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = spec_.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = spec_.usage;
    desc->Pool = spec_.pool;
    desc->Size = size_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = spec_.width;
    desc->Height = spec_.height;
    return D3D_OK;
}

HRESULT SurfaceClass::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    if (lockedRect == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    lockedRect->pBits = nullptr;
    lockedRect->Pitch = 0;
    // Fails on a surface that is not lockable, one whose pixels DetachFromDevice freed, or one
    // already locked.
    if (!spec_.lockable || !bits_ || locked_) {
        return D3DERR_INVALIDCALL;
    }
    // Queued draws may still write this surface or read it as a texture.
    device_->FlushDrawing();
    size_t offset = 0;
    if (rect != nullptr) {
        // The rect must be non-empty and inside the surface; e.g. left 10, top 2 at pitch 2560 in
        // a 4-byte format gives offset 2 * 2560 + 10 * 4 = 5160.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > spec_.width || static_cast<UINT>(rect->bottom) > spec_.height) {
            return D3DERR_INVALIDCALL;
        }
        offset =
            static_cast<size_t>(rect->top) * pitch_ + static_cast<size_t>(rect->left) * ColourFormatBytes(spec_.format);
    }
    locked_ = true;
    lockedRect->pBits = bits_.get() + offset;
    // The pitch is the full row of the surface, so the caller steps whole rows from the rect's
    // corner.
    lockedRect->Pitch = pitch_;
    return D3D_OK;
}

HRESULT SurfaceClass::UnlockRect()
{
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    return D3D_OK;
}

}  // namespace d3d8
