#pragma once
// A vertex buffer: bytes the device draws from, readable and writable while locked.
#include <memory>

#include "platform/d3d8/d3d8.h"
#include "platform/types/ref_counted.h"

namespace d3d8 {

class DeviceClass;

class VertexBufferClass final : public RefCounted<IDirect3DVertexBuffer8> {
public:
    // Returns D3D_OK, D3DERR_INVALIDCALL or E_OUTOFMEMORY.
    static HRESULT Create(DeviceClass* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                          VertexBufferClass** buffer);

    HRESULT GetDevice(IDirect3DDevice8** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    // Size 0 locks from the offset to the end; nested locks are counted.
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    DeviceClass* Device() const { return device_; }
    const BYTE* Data() const { return data_.get(); }
    UINT Length() const { return length_; }

private:
    VertexBufferClass(DeviceClass* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~VertexBufferClass() override;

    DeviceClass* device_;
    UINT length_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    DWORD priority_ = 0;
    UINT lockCount_ = 0;
    std::unique_ptr<BYTE[]> data_;
};

}  // namespace d3d8
