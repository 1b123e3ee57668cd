// The device's drawing calls: they check counts against the memory given, then hand the
// primitives to the rasterizer.
#include "platform/d3d8/adapter.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/texture.h"
#include "platform/d3d8/vertex_buffer.h"

namespace d3d8 {

namespace {

// Fills a whole caps block for adapter 0 on each call and returns only its MaxPrimitiveCount, the
// ceiling that each of the three draw calls compares `primitiveCount` against.
UINT MaxPrimitiveCount()
{
    D3DCAPS8 caps;
    FillDeviceCaps(0, &caps);
    return caps.MaxPrimitiveCount;
}

// A draw from user memory: `vertexCount` vertices readable from `vertices`.
raster::DrawCall UserMemoryCall(D3DPRIMITIVETYPE type, UINT primitiveCount, DWORD fvf, const void* vertices,
                                UINT stride, unsigned long long vertexCount)
{
    raster::DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.fvf = fvf;
    call.vertices = vertices;
    call.stride = stride;
    // The indexed caller has already capped this count at 0x10000; DrawPrimitiveUP passes the
    // vertex count that raster::ElementsFor gave for the primitive type and count.
    call.vertexCount = static_cast<UINT>(vertexCount);
    return call;
}

}  // namespace

// Shared tail of the three draw calls: outside BeginScene/EndScene it fails, while a lost device
// or a zero primitive count succeeds without drawing anything.
HRESULT DeviceClass::Draw(const raster::DrawCall& call)
{
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    if (lost_ || call.primitiveCount == 0) {
        return D3D_OK;
    }
    // A texture's level of detail may have moved since it was bound.
    for (int stage = 0; stage < raster::kMaxStages; ++stage) {
        if (textures_[stage] != nullptr) {
            textures_[stage]->FillView(&state_->textures[stage]);
        }
    }
    raster::DepthBufferView depth;
    // When DepthView reports no depth buffer, the pipeline gets nullptr in place of a depth view.
    const bool hasDepth = DepthView(&depth);
    return pipeline_->Draw(*state_, TargetView(), hasDepth ? &depth : nullptr, call);
}

// Draws from the bound stream, so a buffer with a nonzero stride must be bound first;
// SetStreamSource with nullptr leaves the stride 0, which fails here.
HRESULT DeviceClass::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount)
{
    uint64_t needed = 0;
    if (!raster::ElementsFor(primitiveType, primitiveCount, &needed) || primitiveCount > MaxPrimitiveCount() ||
        stream_ == nullptr || streamStride_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Both values are widened to 64 bits so `startVertex * stride` cannot wrap.
    const unsigned long long offset = static_cast<unsigned long long>(startVertex) * streamStride_;
    const unsigned long long length = stream_->Length();
    // Counts whole vertices left after the start. For example, length 1000, stride 32 and
    // startVertex 10 give offset 320 and (1000 - 320) / 32 = 21; a call needing 21 vertices passes
    // and one needing 24 fails. A start past the end leaves 0.
    const unsigned long long available = offset < length ? (length - offset) / streamStride_ : 0;
    // A zero primitive count skips the size check, so even a start past the end is accepted, and
    // Draw then returns D3D_OK without drawing.
    if (primitiveCount != 0 && needed > available) {
        return D3DERR_INVALIDCALL;
    }
    raster::DrawCall call;
    call.type = primitiveType;
    call.primitiveCount = primitiveCount;
    call.fvf = vertexShader_;
    // Falls back to the buffer's start when the offset lies past the end, which only a
    // zero-primitive call can reach, so the pointer stays inside the buffer.
    call.vertices = stream_->Data() + (offset < length ? offset : 0);
    call.stride = streamStride_;
    call.vertexCount = static_cast<UINT>(needed);
    return Draw(call);
}

// The size of the user memory is not checked; the caller vouches that `needed` vertices of the
// given stride are readable there.
HRESULT DeviceClass::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                     const void* vertexStreamZeroData, UINT vertexStreamZeroStride)
{
    uint64_t needed = 0;
    if (!raster::ElementsFor(primitiveType, primitiveCount, &needed) || primitiveCount > MaxPrimitiveCount() ||
        vertexStreamZeroData == nullptr || vertexStreamZeroStride == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Drawing from user memory unbinds stream 0, as the platform documents.
    SetStreamSource(0, nullptr, 0);
    return Draw(UserMemoryCall(primitiveType, primitiveCount, vertexShader_, vertexStreamZeroData,
                               vertexStreamZeroStride, needed));
}

HRESULT DeviceClass::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                            UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                            const void* vertexStreamZeroData, UINT vertexStreamZeroStride)
{
    // Summed in 64 bits so a large minVertexIndex plus numVertexIndices cannot wrap before the cap
    // check.
    uint64_t needed = 0;
    const unsigned long long vertexCount = static_cast<unsigned long long>(minVertexIndex) + numVertexIndices;
    // Indices are 16-bit: the device reports 0xffff as its largest vertex index.
    if (!raster::ElementsFor(primitiveType, primitiveCount, &needed) || primitiveCount > MaxPrimitiveCount() ||
        indexData == nullptr || indexDataFormat != D3DFMT_INDEX16 || vertexStreamZeroData == nullptr ||
        vertexStreamZeroStride == 0 || numVertexIndices == 0 || vertexCount > 0x10000ull) {
        return D3DERR_INVALIDCALL;
    }
    SetStreamSource(0, nullptr, 0);
    raster::DrawCall call = UserMemoryCall(primitiveType, primitiveCount, vertexShader_, vertexStreamZeroData,
                                           vertexStreamZeroStride, vertexCount);
    // The cast to WORD holds because only D3DFMT_INDEX16 got past the checks; the index count is
    // the ElementsFor result.
    call.indices = static_cast<const WORD*>(indexData);
    call.indexCount = static_cast<UINT>(needed);
    return Draw(call);
}

HRESULT DeviceClass::SetVertexShader(DWORD handle)
{
    // Only fixed-function vertex formats: a created shader's handle has bit 0 set, and no
    // shaders are made here.
    if ((handle & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The texture-coordinate count field can encode up to 15, and only 0 to 8 are accepted.
    if (((handle & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8) {
        return D3DERR_INVALIDCALL;
    }
    // The stored handle is passed as the FVF of every later draw.
    vertexShader_ = handle;
    return D3D_OK;
}

HRESULT DeviceClass::GetVertexShader(DWORD* handle)
{
    if (handle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *handle = vertexShader_;
    return D3D_OK;
}

HRESULT DeviceClass::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride)
{
    if (streamNumber != 0) {
        return D3DERR_INVALIDCALL;  // the device reports one stream
    }
    VertexBufferClass* bound = nullptr;
    if (streamData != nullptr) {
        bound = static_cast<VertexBufferClass*>(streamData);
        // The static_cast assumes any vertex buffer handed in is one of this library's; it must
        // come from this device, with a stride of 1 to 256.
        if (bound->Device() != this || stride == 0 || stride > 256) {
            return D3DERR_INVALIDCALL;
        }
        // The new buffer is AddRef'd before the old one is released, so rebinding the same buffer
        // never drops its count to zero in between.
        bound->AddRef();
    }
    VertexBufferClass* previous = stream_;
    stream_ = bound;
    streamStride_ = bound != nullptr ? stride : 0;
    if (previous != nullptr) {
        previous->Release();
    }
    return D3D_OK;
}

// A bound buffer comes back with an added reference that the caller must Release; with nothing
// bound, the results are null and a stride of 0.
HRESULT DeviceClass::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride)
{
    if (streamData == nullptr || stride == nullptr || streamNumber != 0) {
        return D3DERR_INVALIDCALL;
    }
    *streamData = stream_;
    *stride = streamStride_;
    if (stream_ != nullptr) {
        stream_->AddRef();
    }
    return D3D_OK;
}

}  // namespace d3d8
