#pragma once
// The Direct3D 8 device: owns the back buffer, the depth buffer and the state, and draws
// through the software rasterizer.
//
// Lifetime: callers hold "external" references (AddRef/Release). Every resource made by
// the device holds an internal one, so a resource released after the device stays safe.
// When the last external reference goes, the device lets go of its bound textures and
// stream, and it is destroyed once no resource remains.
#include <memory>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/raster/pipeline.h"
#include "platform/types/ref_counted.h"

namespace d3d8 {

class SurfaceClass;
class TextureClass;
class VertexBufferClass;

// Light indices the device stores; the first raster::kMaxLights enabled ones are lit.
constexpr DWORD kDeviceLightSlots = 64;
// World matrices addressable through D3DTS_WORLDMATRIX(0..255).
constexpr UINT kWorldMatrixCount = 256;

class DeviceClass final : public RefCounted<IDirect3DDevice8> {
public:
    // Creates a device for parameters already checked by the object. Returns D3D_OK,
    // D3DERR_INVALIDCALL or D3DERR_OUTOFVIDEOMEMORY.
    static HRESULT Create(IDirect3D8* direct3D, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** returnedDevice);

    void RetainInternal();
    void ReleaseInternal();

    // Life, buffers, scenes (device.cpp)
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D8** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

    // State (device_state.cpp)
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;

    // Drawing (device_draw.cpp)
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                   const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;

    // The state the rasterizer reads, for tests and the loader.
    const raster::PipelineState& State() const { return *state_; }

    // Draws what the rasterizer has queued, so the back buffer and the depth buffer hold it
    // and no queued draw reads a texture any more. Called before anything reads or changes
    // those pixels: Present, Clear, Reset, EndScene, a lock of any surface, a texture's end.
    void FlushDrawing();
    // How the rasterizer spreads its work (from QUORVEX_RASTER_THREADS at creation).
    void SetRasterThreading(const raster::ThreadingOptions& options);

private:
    DeviceClass(IDirect3D8* direct3D, UINT adapter, HWND focusWindow, DWORD behaviorFlags);
    ~DeviceClass() override;
    void LastReferenceGone() override;

    HRESULT CreateBuffers(const D3DPRESENT_PARAMETERS& pp);
    void ResetState();
    void DropBindings();
    void DetachBuffers();
    void SyncLightSlots();
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);
    raster::RenderTargetView TargetView() const;
    bool DepthView(raster::DepthBufferView* view) const;
    HRESULT Draw(const raster::DrawCall& call);

    ULONG internalRefs_ = 0;
    IDirect3D8* direct3D_;
    UINT adapter_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    D3DPRESENT_PARAMETERS params_ = {};
    bool inScene_ = false;
    bool lost_ = false;

    SurfaceClass* backBuffer_ = nullptr;
    SurfaceClass* depthBuffer_ = nullptr;
    std::unique_ptr<uint32_t[]> frontBuffer_;  // the last presented image

    std::unique_ptr<raster::PipelineState> state_;
    std::unique_ptr<raster::Pipeline> pipeline_;
    std::unique_ptr<D3DMATRIX[]> worldMatrices_;  // WORLDMATRIX(1..255); 0 lives in state_
    D3DMATRIX textureTransforms_[raster::kMaxStages] = {};
    D3DLIGHT8 lights_[kDeviceLightSlots] = {};
    bool lightSet_[kDeviceLightSlots] = {};
    bool lightEnabled_[kDeviceLightSlots] = {};
    TextureClass* textures_[raster::kMaxStages] = {};
    VertexBufferClass* stream_ = nullptr;
    UINT streamStride_ = 0;
    DWORD vertexShader_ = 0;
};

}  // namespace d3d8
