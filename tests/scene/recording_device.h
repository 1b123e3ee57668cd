/*
 * Wraps a real device behind IDirect3DDevice8: every method forwards to it, and the setters and
 * draws that matter for checks first append a DeviceCall to the public calls list, so the log
 * keeps the order in which calls reached the device. The wrapper keeps its own reference count,
 * starting at 1, and releases the wrapped device once when that count falls to zero. Its
 * destructor is private, so only Release ends it. Checks read the log through Named and Find, and
 * the two public flags steer CreateVertexBuffer.
 */
#pragma once
// A device that forwards every call to a real software device and writes down the calls that
// shape drawing (states, materials, transforms, lights, draws), so tests can check the order
// and the states of a flush. It can also be told to refuse vertex buffers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace scene_test {

// One logged call: a name and up to three numbers whose meaning depends on the call, left at 0
// when unused.
struct DeviceCall {
    std::string name;  // "RS", "TSS", "DrawUP", "Draw", "VS", "Material", "Texture", "Transform", ...
    // The state for RS and Transform, the stage for TSS and Texture, the light index, the
    // primitive type for draws, the shader handle, the stream number, the Clear flags or the
    // vertex buffer length.
    uint32_t a = 0;
    // The RS value, the TSS type, 1 or 0 for a bound or cleared texture, the LightEnable flag, the
    // Draw start, the DrawUP and DrawIndexedUP primitive count, the stream stride, the Clear
    // colour or the vertex buffer FVF.
    uint32_t b = 0;
    // The TSS value, the Draw count, the DrawUP stride or the vertex buffer pool.
    uint32_t c = 0;
    const void* vertices = nullptr;  // DrawUP: the vertex data handed over
};

class RecordingDevice final : public IDirect3DDevice8 {
public:
    explicit RecordingDevice(IDirect3DDevice8* real) : real_(real) {}

    // Appended to by the logging methods and never trimmed by the device itself.
    std::vector<DeviceCall> calls;
    // When set, CreateVertexBuffer hands back a null buffer and D3DERR_OUTOFVIDEOMEMORY without
    // calling the real device; it takes precedence over failVertexBufferLocks.
    bool failVertexBuffers = false;
    // When set, each buffer the real device makes is handed back wrapped so that Lock and Unlock
    // fail.
    bool failVertexBufferLocks = false;

    // The wrapped device, for calls that should not be logged.
    IDirect3DDevice8* Real() const { return real_; }

    HRESULT QueryInterface(REFIID riid, void** object) override { return real_->QueryInterface(riid, object); }
    // Counts references to this wrapper only; the wrapped device sees a single reference, dropped
    // on the last Release.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) {
            real_->Release();
            delete this;
        }
        return left;
    }

    HRESULT TestCooperativeLevel() override { return real_->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return real_->GetAvailableTextureMem(); }
    HRESULT GetDirect3D(IDirect3D8** d) override { return real_->GetDirect3D(d); }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return real_->GetDeviceCaps(caps); }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return real_->GetDisplayMode(mode); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override { return real_->Reset(pp); }
    HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override
    {
        return real_->Present(s, d, w, r);
    }
    HRESULT GetBackBuffer(UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface8** s) override
    {
        return real_->GetBackBuffer(i, t, s);
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture8** t) override
    {
        return real_->CreateTexture(w, h, l, u, f, p, t);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** vb) override;
    HRESULT CreateImageSurface(UINT w, UINT h, D3DFORMAT f, IDirect3DSurface8** s) override
    {
        return real_->CreateImageSurface(w, h, f, s);
    }
    HRESULT GetFrontBuffer(IDirect3DSurface8* s) override { return real_->GetFrontBuffer(s); }
    HRESULT GetRenderTarget(IDirect3DSurface8** s) override { return real_->GetRenderTarget(s); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** s) override { return real_->GetDepthStencilSurface(s); }
    HRESULT BeginScene() override { return real_->BeginScene(); }
    HRESULT EndScene() override { return real_->EndScene(); }
    HRESULT Clear(DWORD n, const D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override
    {
        // Only the clear flags and colour are logged, not the rectangles, depth or stencil value.
        Record("Clear", f, c);
        return real_->Clear(n, r, f, c, z, s);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        // Only the transform kind is logged, not the matrix.
        Record("Transform", state);
        return real_->SetTransform(state, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override { return real_->GetTransform(state, m); }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        return real_->MultiplyTransform(state, m);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override { return real_->SetViewport(v); }
    HRESULT GetViewport(D3DVIEWPORT8* v) override { return real_->GetViewport(v); }
    HRESULT SetMaterial(const D3DMATERIAL8* m) override
    {
        // Logged with no arguments, so the log shows only when a material was set.
        Record("Material");
        return real_->SetMaterial(m);
    }
    HRESULT GetMaterial(D3DMATERIAL8* m) override { return real_->GetMaterial(m); }
    HRESULT SetLight(DWORD i, const D3DLIGHT8* l) override
    {
        Record("Light", i);
        return real_->SetLight(i, l);
    }
    HRESULT GetLight(DWORD i, D3DLIGHT8* l) override { return real_->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL on) override
    {
        Record("LightEnable", i, static_cast<uint32_t>(on));
        return real_->LightEnable(i, on);
    }
    HRESULT GetLightEnable(DWORD i, BOOL* on) override { return real_->GetLightEnable(i, on); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        Record("RS", state, value);
        return real_->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return real_->GetRenderState(state, value);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** t) override { return real_->GetTexture(stage, t); }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override
    {
        // Only whether a texture was bound is logged: 1 for a texture, 0 for unbinding.
        Record("Texture", stage, t != nullptr ? 1u : 0u);
        return real_->SetTexture(stage, t);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return real_->GetTextureStageState(stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        Record("TSS", stage, type, value);
        return real_->SetTextureStageState(stage, type, value);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        Record("Draw", type, start, count);
        return real_->DrawPrimitive(type, start, count);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override
    {
        // Built by hand rather than through Record so the vertex pointer is kept; only the pointer
        // is stored, not a copy of the vertices.
        DeviceCall call{"DrawUP", type, count, stride, data};
        calls.push_back(call);
        return real_->DrawPrimitiveUP(type, count, data, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numIndices, UINT count,
                                   const void* indices, D3DFORMAT format, const void* data, UINT stride) override
    {
        // Only the primitive type and count are logged, not the indices, vertices or their ranges.
        Record("DrawIndexedUP", type, count);
        return real_->DrawIndexedPrimitiveUP(type, minIndex, numIndices, count, indices, format, data, stride);
    }
    HRESULT SetVertexShader(DWORD handle) override
    {
        Record("VS", handle);
        return real_->SetVertexShader(handle);
    }
    HRESULT GetVertexShader(DWORD* handle) override { return real_->GetVertexShader(handle); }
    HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer8* vb, UINT stride) override
    {
        // The buffer itself is not logged, only the stream number and stride.
        Record("Stream", n, stride);
        return real_->SetStreamSource(n, vb, stride);
    }
    HRESULT GetStreamSource(UINT n, IDirect3DVertexBuffer8** vb, UINT* stride) override
    {
        return real_->GetStreamSource(n, vb, stride);
    }

    // Calls of one name, in order.
    std::vector<DeviceCall> Named(const std::string& name) const
    {
        // Copies the matching entries, so the result does not follow later calls.
        std::vector<DeviceCall> out;
        for (const DeviceCall& call : calls) {
            if (call.name == name) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Index of the first call matching name (and a, when given) from `from`, or -1.
    int Find(const std::string& name, int64_t a = -1, int from = 0) const
    {
        // Starting at `from` finds a call after an earlier one: for a log of RS, Draw, RS, Draw,
        // Find("Draw", -1, 2) returns 3.
        for (int i = from; i < static_cast<int>(calls.size()); ++i) {
            // A negative a matches any first argument; otherwise a is compared after narrowing to
            // 32 bits.
            if (calls[i].name == name && (a < 0 || calls[i].a == static_cast<uint32_t>(a))) {
                return i;
            }
        }
        return -1;
    }

private:
    ~RecordingDevice() override = default;
    // The default zeros mark unused arguments, and the vertex pointer stays null.
    void Record(const char* name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) { calls.push_back({name, a, b, c}); }

    IDirect3DDevice8* real_;
    ULONG refs_ = 1;
};

}  // namespace scene_test
