/*
 * Implements the software Direct3D 8 device over a raster pipeline: creation and reset, reference
 * counting, the back, depth and front buffers, presentation, resource creation, scenes and
 * clearing. Create and Reset normalise the caller's presentation parameters, build new buffers,
 * then run ResetState, which lets go of bound textures and the stream and restores state,
 * transforms and lights. Methods that read, replace or present buffers call FlushDrawing first. A
 * lost flag, set when a Reset fails or the host refuses a frame, makes Present report loss and
 * Clear draw nothing until a Reset succeeds.
 */
#include "platform/d3d8/device.h"

#include <cstring>
#include <new>

#include "platform/d3d8/adapter.h"
#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/present_parameters.h"
#include "platform/d3d8/surface.h"
#include "platform/d3d8/texture.h"
#include "platform/d3d8/vertex_buffer.h"
#include "platform/host/host.h"

namespace d3d8 {

namespace {

constexpr UINT kTextureMemoryBytes = 256u << 20;

HRESULT CheckBehaviorFlags(DWORD flags)
{
    // Only the three vertex-processing bits are kept. Zero, or more than one set (for example
    // software plus hardware), gives a value equal to none of them and is refused.
    const DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one kind of vertex processing; a pure device needs the hardware kind.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// The caller's parameters take the values the device settled on.
void ReportBack(const D3DPRESENT_PARAMETERS& used, D3DPRESENT_PARAMETERS* given)
{
    // Only the back-buffer count and format are written back; the caller's other fields keep their
    // values.
    given->BackBufferCount = used.BackBufferCount;
    given->BackBufferFormat = used.BackBufferFormat;
}

}  // namespace

DeviceClass::DeviceClass(IDirect3D8* direct3D, UINT adapter, HWND focusWindow, DWORD behaviorFlags)
    : direct3D_(direct3D), adapter_(adapter), focusWindow_(focusWindow), behaviorFlags_(behaviorFlags)
{
    // The device holds a reference on its Direct3D object until the destructor releases it.
    direct3D_->AddRef();
}

DeviceClass::~DeviceClass()
{
    // Pending drawing is flushed before the buffers it targets are detached.
    FlushDrawing();
    DetachBuffers();
    direct3D_->Release();
}

HRESULT DeviceClass::Create(IDirect3D8* direct3D, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                            D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** returnedDevice)
{
    *returnedDevice = nullptr;
    HRESULT hr = CheckBehaviorFlags(behaviorFlags);
    if (FAILED(hr)) {
        return hr;
    }
    D3DPRESENT_PARAMETERS pp;
    // Work is done on a normalised copy; the caller's structure is updated only at the end, after
    // every step has succeeded.
    hr = NormalisePresentParameters(*presentationParameters, &pp);
    if (FAILED(hr)) {
        return hr;
    }
    // Full screen takes over a window: there must be one.
    if (!pp.Windowed && focusWindow == nullptr && pp.hDeviceWindow == nullptr) {
        return D3DERR_INVALIDCALL;
    }

    // nothrow allocation, so running out of memory returns an error instead of throwing.
    DeviceClass* device = new (std::nothrow) DeviceClass(direct3D, adapter, focusWindow, behaviorFlags);
    if (device == nullptr) {
        return E_OUTOFMEMORY;
    }
    device->state_.reset(new (std::nothrow) raster::PipelineState);
    device->pipeline_.reset(new (std::nothrow) raster::Pipeline);
    device->worldMatrices_.reset(new (std::nothrow) D3DMATRIX[kWorldMatrixCount - 1]);
    // Any failed allocation or buffer creation releases the part-built device and is reported as
    // out of video memory.
    if (!device->state_ || !device->pipeline_ || !device->worldMatrices_ || FAILED(device->CreateBuffers(pp))) {
        device->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    raster::ThreadingOptions threading;
    threading.threads = raster::RasterThreadsFromEnvironment();
    device->pipeline_->SetThreading(threading);
    device->params_ = pp;
    // params_ is stored first because ResetState reads it for the back-buffer size and the depth
    // enable.
    device->ResetState();
    ReportBack(pp, presentationParameters);
    *returnedDevice = device;
    return D3D_OK;
}

// ---- Reference counting ----

// The callers' references are the counted ones; when the last goes, bound resources, which
// hold the device in turn, are let go under a guard so the device cannot vanish half-way.
void DeviceClass::LastReferenceGone()
{
    FlushDrawing();
    // Without this extra internal reference, a release inside DropBindings that brought
    // internalRefs_ to zero would delete the device mid-loop. The ReleaseInternal below removes it
    // and deletes the device once nothing else holds it.
    ++internalRefs_;
    DropBindings();
    ReleaseInternal();
}

void DeviceClass::FlushDrawing()
{
    if (pipeline_) {
        pipeline_->Flush();
    }
}

void DeviceClass::SetRasterThreading(const raster::ThreadingOptions& options)
{
    if (pipeline_) {
        pipeline_->SetThreading(options);
    }
}

void DeviceClass::RetainInternal()
{
    ++internalRefs_;
}

void DeviceClass::ReleaseInternal()
{
    // The count never goes below zero, so an unmatched release does not wrap it.
    if (internalRefs_ > 0) {
        --internalRefs_;
    }
    // Deletion needs both the callers' count and the internal count at zero.
    if (References() == 0 && internalRefs_ == 0) {
        delete this;
    }
}

void DeviceClass::DropBindings()
{
    for (int stage = 0; stage < raster::kMaxStages; ++stage) {
        TextureClass* texture = textures_[stage];
        // Slots are cleared before Release so anything the release reaches sees them empty. The
        // pipeline's texture view is cleared too, so it no longer points at the texture.
        textures_[stage] = nullptr;
        // state_ can be null when Create failed before it was allocated.
        if (state_) {
            state_->textures[stage] = raster::TextureView();
        }
        if (texture != nullptr) {
            texture->Release();
        }
    }
    VertexBufferClass* stream = stream_;
    stream_ = nullptr;
    streamStride_ = 0;
    if (stream != nullptr) {
        stream->Release();
    }
}

// ---- Buffers and state ----

HRESULT DeviceClass::CreateBuffers(const D3DPRESENT_PARAMETERS& pp)
{
    // New buffers are built in full before the old ones are detached, so a failure leaves the
    // device's current buffers in place. Any new buffer already made is detached again.
    SurfaceSpec colour;
    colour.width = pp.BackBufferWidth;
    colour.height = pp.BackBufferHeight;
    colour.format = pp.BackBufferFormat;
    colour.usage = D3DUSAGE_RENDERTARGET;
    colour.pool = D3DPOOL_DEFAULT;
    colour.lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    SurfaceClass* backBuffer = SurfaceClass::CreateDeviceBuffer(this, colour);
    if (backBuffer == nullptr) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }

    SurfaceClass* depthBuffer = nullptr;
    if (pp.EnableAutoDepthStencil) {
        SurfaceSpec depth;
        depth.width = pp.BackBufferWidth;
        depth.height = pp.BackBufferHeight;
        depth.format = pp.AutoDepthStencilFormat;
        depth.usage = D3DUSAGE_DEPTHSTENCIL;
        depth.pool = D3DPOOL_DEFAULT;
        depth.lockable = false;  // none of the offered depth formats is lockable
        // One float per pixel with no padding: width 640 gives a pitch of 2560 bytes.
        depth.pitch = static_cast<INT>(pp.BackBufferWidth * sizeof(float));
        depth.storageBytes = raster::DepthBufferBytes(pp.BackBufferWidth, pp.BackBufferHeight);
        depthBuffer = SurfaceClass::CreateDeviceBuffer(this, depth);
        if (depthBuffer == nullptr) {
            backBuffer->DetachFromDevice();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        // Depth starts at the far plane, as after a clear to 1.0.
        float* z = reinterpret_cast<float*>(depthBuffer->Bits());
        // The fill treats the buffer as width x height contiguous floats, which the pitch above
        // makes true.
        const size_t count = static_cast<size_t>(pp.BackBufferWidth) * pp.BackBufferHeight;
        for (size_t i = 0; i < count; ++i) {
            z[i] = 1.0f;
        }
    }

    const size_t pixels = static_cast<size_t>(pp.BackBufferWidth) * pp.BackBufferHeight;
    // The front buffer is packed, width pixels per row with no pitch; Present copies into it and
    // GetFrontBuffer reads it.
    std::unique_ptr<uint32_t[]> front(new (std::nothrow) uint32_t[pixels]);
    if (!front) {
        backBuffer->DetachFromDevice();
        if (depthBuffer != nullptr) {
            depthBuffer->DetachFromDevice();
        }
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // It starts black, so GetFrontBuffer before any Present reads opaque black.
    std::memset(front.get(), 0, pixels * sizeof(uint32_t));

    DetachBuffers();
    backBuffer_ = backBuffer;
    depthBuffer_ = depthBuffer;
    frontBuffer_ = std::move(front);
    return D3D_OK;
}

void DeviceClass::DetachBuffers()
{
    SurfaceClass* backBuffer = backBuffer_;
    SurfaceClass* depthBuffer = depthBuffer_;
    backBuffer_ = nullptr;
    depthBuffer_ = nullptr;
    if (backBuffer != nullptr) {
        backBuffer->DetachFromDevice();
    }
    if (depthBuffer != nullptr) {
        depthBuffer->DetachFromDevice();
    }
}

void DeviceClass::ResetState()
{
    // Bound textures and the stream are let go before the pipeline state is reset to the
    // back-buffer size.
    DropBindings();
    raster::ResetPipelineState(state_.get(), params_.BackBufferWidth, params_.BackBufferHeight);
    // Defaults that follow from how the device was made.
    state_->renderStates[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    state_->renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] =
        (behaviorFlags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    for (UINT i = 0; i + 1 < kWorldMatrixCount; ++i) {
        worldMatrices_[i] = identity;
    }
    for (int stage = 0; stage < raster::kMaxStages; ++stage) {
        textureTransforms_[stage] = identity;
    }
    std::memset(lights_, 0, sizeof(lights_));
    std::memset(lightSet_, 0, sizeof(lightSet_));
    std::memset(lightEnabled_, 0, sizeof(lightEnabled_));
    SyncLightSlots();
    vertexShader_ = 0;
    inScene_ = false;
}

raster::RenderTargetView DeviceClass::TargetView() const
{
    raster::RenderTargetView view;
    // Needs a back buffer; Create and Reset leave one in place whenever they succeed.
    view.bits = reinterpret_cast<uint32_t*>(backBuffer_->Bits());
    view.width = backBuffer_->Width();
    view.height = backBuffer_->Height();
    view.pitch = backBuffer_->Pitch();
    view.format = backBuffer_->Format();
    return view;
}

bool DeviceClass::DepthView(raster::DepthBufferView* view) const
{
    // False, with view untouched, when the device has no auto depth-stencil.
    if (depthBuffer_ == nullptr) {
        return false;
    }
    view->bits = reinterpret_cast<float*>(depthBuffer_->Bits());
    view->width = depthBuffer_->Width();
    view->height = depthBuffer_->Height();
    view->pitch = depthBuffer_->Pitch();
    return true;
}

// ---- Life ----

HRESULT DeviceClass::TestCooperativeLevel()
{
    // Lost only after a failed Reset or Present; a successful Reset clears it.
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT DeviceClass::GetAvailableTextureMem()
{
    return kTextureMemoryBytes;
}

HRESULT DeviceClass::GetDirect3D(IDirect3D8** direct3D)
{
    if (direct3D == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    direct3D_->AddRef();
    *direct3D = direct3D_;
    return D3D_OK;
}

HRESULT DeviceClass::GetDeviceCaps(D3DCAPS8* caps)
{
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    FillDeviceCaps(adapter_, caps);
    return D3D_OK;
}

HRESULT DeviceClass::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Windowed devices report the desktop mode. Full screen reports the back-buffer size, with a
    // refresh rate of 0 shown as 60 and X8R8G8B8 as the format.
    if (params_.Windowed) {
        *mode = DesktopMode();
    } else {
        mode->Width = params_.BackBufferWidth;
        mode->Height = params_.BackBufferHeight;
        mode->RefreshRate = params_.FullScreen_RefreshRateInHz != 0 ? params_.FullScreen_RefreshRateInHz : 60;
        mode->Format = D3DFMT_X8R8G8B8;
    }
    return D3D_OK;
}

HRESULT DeviceClass::Reset(D3DPRESENT_PARAMETERS* presentationParameters)
{
    if (presentationParameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    FlushDrawing();
    D3DPRESENT_PARAMETERS pp;
    HRESULT hr = NormalisePresentParameters(*presentationParameters, &pp);
    // The same window rule as Create, checked against the focus window given at creation.
    if (SUCCEEDED(hr) && !pp.Windowed && focusWindow_ == nullptr && pp.hDeviceWindow == nullptr) {
        hr = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(hr)) {
        // On failure CreateBuffers keeps the old buffers, so a lost device still has buffers to
        // draw into.
        hr = CreateBuffers(pp);
    }
    if (FAILED(hr)) {
        // A failed reset leaves the device lost until one succeeds.
        lost_ = true;
        return hr;
    }
    params_ = pp;
    ResetState();
    lost_ = false;
    ReportBack(pp, presentationParameters);
    return D3D_OK;
}

HRESULT DeviceClass::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    FlushDrawing();
    // A lost device copies nothing and does not call the host.
    if (lost_) {
        return D3DERR_DEVICELOST;
    }
    const UINT width = backBuffer_->Width();
    const UINT height = backBuffer_->Height();
    const INT pitch = backBuffer_->Pitch();
    const BYTE* bits = backBuffer_->Bits();
    // Rows are copied from the pitched back buffer into the packed front buffer, width * 4 bytes
    // each. With width 640 and pitch 2576, row y starts at byte y * 2576 in the source and at
    // pixel y * 640 in the copy.
    for (UINT y = 0; y < height; ++y) {
        std::memcpy(frontBuffer_.get() + static_cast<size_t>(y) * width, bits + static_cast<size_t>(y) * pitch,
                    width * sizeof(uint32_t));
    }
    // The host is given the back buffer itself with its pitch; a refusal marks the device lost.
    const bool shown = host::Current()->Present(reinterpret_cast<const uint32_t*>(bits), static_cast<int>(width),
                                                static_cast<int>(height), pitch);
    if (!shown) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

HRESULT DeviceClass::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface)
{
    if (backBufferSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *backBufferSurface = nullptr;
    // One buffer is kept however many were asked for: the swap effects copy.
    if (backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    backBuffer_->AddRef();
    *backBufferSurface = backBuffer_;
    return D3D_OK;
}

HRESULT DeviceClass::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, renderTarget);
}

HRESULT DeviceClass::GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface)
{
    if (zStencilSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *zStencilSurface = nullptr;
    // With no auto depth-stencil there is no surface to return: D3DERR_NOTFOUND.
    if (depthBuffer_ == nullptr) {
        return D3DERR_NOTFOUND;
    }
    depthBuffer_->AddRef();
    *zStencilSurface = depthBuffer_;
    return D3D_OK;
}

HRESULT DeviceClass::GetFrontBuffer(IDirect3DSurface8* destSurface)
{
    if (destSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    SurfaceClass* dest = static_cast<SurfaceClass*>(destSurface);
    // The copy writes 32-bit pixels into the caller's memory, so only an A8R8G8B8 destination with
    // storage is accepted.
    if (dest->Format() != D3DFMT_A8R8G8B8 || dest->Bits() == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    FlushDrawing();
    // The front buffer was made with the back buffer's size, so these give its size.
    const UINT frontWidth = backBuffer_->Width();
    const UINT frontHeight = backBuffer_->Height();
    // The front buffer is opaque; what falls outside it reads as opaque black.
    for (UINT y = 0; y < dest->Height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(dest->Bits() + static_cast<size_t>(y) * dest->Pitch());
        for (UINT x = 0; x < dest->Width(); ++x) {
            const bool inside = x < frontWidth && y < frontHeight;
            // Alpha is forced to 0xff; a destination wider than the front buffer, for example,
            // gets 0xff000000 in the extra columns.
            row[x] = 0xff000000u | (inside ? frontBuffer_[static_cast<size_t>(y) * frontWidth + x] : 0u);
        }
    }
    return D3D_OK;
}

// ---- Resources ----

HRESULT DeviceClass::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture8** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    TextureClass* created = nullptr;
    const HRESULT hr = TextureClass::Create(this, width, height, levels, usage, format, pool, &created);
    *texture = created;
    return hr;
}

HRESULT DeviceClass::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** vertexBuffer)
{
    if (vertexBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    VertexBufferClass* created = nullptr;
    const HRESULT hr = VertexBufferClass::Create(this, length, usage, fvf, pool, &created);
    *vertexBuffer = created;
    return hr;
}

HRESULT DeviceClass::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    // Sizes from 1 to kMaxBackBufferSide and texture formats only; the surface lives in system
    // memory.
    if (width == 0 || height == 0 || width > kMaxBackBufferSide || height > kMaxBackBufferSide ||
        !IsTextureFormat(format)) {
        return D3DERR_INVALIDCALL;
    }
    SurfaceSpec spec;
    spec.width = width;
    spec.height = height;
    spec.format = format;
    spec.pool = D3DPOOL_SYSTEMMEM;
    SurfaceClass* created = SurfaceClass::CreateStandalone(this, spec);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    *surface = created;
    return D3D_OK;
}

// ---- Scenes and clearing ----

HRESULT DeviceClass::BeginScene()
{
    // Scenes do not nest: a second BeginScene fails.
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceClass::EndScene()
{
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    FlushDrawing();
    return D3D_OK;
}

HRESULT DeviceClass::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Flags must be non-empty and use only the three known bits, and rects must be given when
    // count is non-zero.
    if ((count != 0 && rects == nullptr) || flags == 0 || (flags & ~known) != 0) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && depthBuffer_ == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Stencil needs a depth buffer whose format has stencil bits.
    if ((flags & D3DCLEAR_STENCIL) && (depthBuffer_ == nullptr || !DepthFormatHasStencil(depthBuffer_->Format()))) {
        return D3DERR_INVALIDCALL;
    }
    // The checks come before the lost test, so a bad call still fails on a lost device.
    if (lost_) {
        return D3D_OK;  // a lost device accepts drawing and does none
    }
    raster::DepthBufferView depth;
    const bool hasDepth = DepthView(&depth);
    // The depth view is passed only when the device has a depth buffer.
    return pipeline_->Clear(*state_, TargetView(), hasDepth ? &depth : nullptr, count, rects, flags, color, z, stencil);
}

}  // namespace d3d8
