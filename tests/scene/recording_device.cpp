/*
 * Creates vertex buffers for the recording device, logging each request and, when the public flags
 * say so, refusing the buffer or wrapping the real one in a buffer whose Lock and Unlock always
 * fail. The wrapper forwards every other call to the real buffer and keeps its own reference count
 * from 1, taking over the reference that creation returned.
 */
#include "recording_device.h"

namespace scene_test {
namespace {

// A vertex buffer whose every lock fails; only ever made to be refused, never drawn.
class UnlockableVertexBuffer final : public IDirect3DVertexBuffer8 {
public:
    explicit UnlockableVertexBuffer(IDirect3DVertexBuffer8* real) : real_(real) {}
    HRESULT QueryInterface(REFIID riid, void** object) override { return real_->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) {
            // The wrapper holds one reference to the real buffer and gives it up only when its own
            // count reaches zero.
            real_->Release();
            delete this;
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice8** device) override { return real_->GetDevice(device); }
    DWORD SetPriority(DWORD priority) override { return real_->SetPriority(priority); }
    DWORD GetPriority() override { return real_->GetPriority(); }
    void PreLoad() override { real_->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return real_->GetType(); }
    HRESULT Lock(UINT, UINT, BYTE** data, DWORD) override
    {
        *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    HRESULT Unlock() override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return real_->GetDesc(desc); }

private:
    ~UnlockableVertexBuffer() override = default;
    IDirect3DVertexBuffer8* real_;
    ULONG refs_ = 1;
};

}  // namespace

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer8** vb)
{
    // Logged before the refusal check, so refused requests still show in the call log.
    Record("CreateVB", length, fvf, pool);
    if (failVertexBuffers) {
        *vb = nullptr;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    const HRESULT result = real_->CreateVertexBuffer(length, usage, fvf, pool, vb);
    // Only a successful creation is wrapped; the wrapper owns the returned reference, so the
    // caller releases just the wrapper.
    if (result == D3D_OK && failVertexBufferLocks) {
        *vb = new UnlockableVertexBuffer(*vb);
    }
    return result;
}

}  // namespace scene_test
