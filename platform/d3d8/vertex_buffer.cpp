/*
 * Keeps a vertex buffer's bytes in one zero-filled block and holds the device for the buffer's
 * life. Create checks the length, usage flags and pool before it allocates. Lock hands out a
 * pointer into the block and only counts locks, so locks may nest, and nothing is copied or
 * flushed.
 */
#include "platform/d3d8/vertex_buffer.h"

#include <cstring>
#include <new>

#include "platform/d3d8/device.h"

namespace d3d8 {

namespace {
// Large enough for any buffer the engine makes; keeps a bad length from exhausting memory.
constexpr UINT kMaxVertexBufferBytes = 64u << 20;
}  // namespace

VertexBufferClass::VertexBufferClass(DeviceClass* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device), length_(length), usage_(usage), fvf_(fvf), pool_(pool)
{
    device_->RetainInternal();
}

VertexBufferClass::~VertexBufferClass()
{
    device_->ReleaseInternal();
}

HRESULT VertexBufferClass::Create(DeviceClass* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                  VertexBufferClass** buffer)
{
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    const DWORD knownUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                             D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;
    // The length must be from 1 byte to 64 MiB, and any usage bit outside knownUsage or any other
    // pool is refused; fvf is stored as given.
    if (length == 0 || length > kMaxVertexBufferBytes || (usage & ~knownUsage) != 0 ||
        (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)) {
        return D3DERR_INVALIDCALL;
    }
    VertexBufferClass* created = new (std::nothrow) VertexBufferClass(device, length, usage, fvf, pool);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    created->data_.reset(new (std::nothrow) BYTE[length]);
    if (!created->data_) {
        // The constructor has already retained the device, so the failed buffer is dropped through
        // Release, which gives that hold back.
        created->Release();
        return E_OUTOFMEMORY;
    }
    std::memset(created->data_.get(), 0, length);
    *buffer = created;
    return D3D_OK;
}

HRESULT VertexBufferClass::GetDevice(IDirect3DDevice8** device)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

DWORD VertexBufferClass::SetPriority(DWORD priority)
{
    const DWORD old = priority_;
    // Only managed buffers keep a priority; any other buffer returns 0.
    if (pool_ == D3DPOOL_MANAGED) {
        priority_ = priority;
    }
    return old;
}

HRESULT VertexBufferClass::Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD)
{
    if (data == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *data = nullptr;
    // Checked in two steps so that offset + size cannot overflow; e.g. with length 100 and offset
    // 60, up to 40 bytes pass. A size of zero passes.
    if (offsetToLock > length_) {
        return D3DERR_INVALIDCALL;
    }
    if (sizeToLock > length_ - offsetToLock) {
        return D3DERR_INVALIDCALL;
    }
    // Locks nest: each Lock needs its own Unlock.
    ++lockCount_;
    *data = data_.get() + offsetToLock;
    return D3D_OK;
}

HRESULT VertexBufferClass::Unlock()
{
    if (lockCount_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    --lockCount_;
    return D3D_OK;
}

HRESULT VertexBufferClass::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = length_;
    desc->FVF = fvf_;
    return D3D_OK;
}

}  // namespace d3d8
