/*
 * Checks the presentation parameters and fills in their defaults in one pass over a local copy, so
 * the output is written only when every check passes. The checks common to both modes come first.
 * Windowed parameters are then compared with the current desktop mode, and full-screen ones with
 * the adapter's listed modes and known intervals. Both paths end in the same depth-stencil check.
 */
#include "platform/d3d8/present_parameters.h"

#include "platform/d3d8/adapter.h"
#include "platform/d3d8/pixel_format.h"

namespace d3d8 {

namespace {

// Accepts exactly six interval constants; any other value fails the full-screen check.
bool IsKnownInterval(UINT interval)
{
    return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
           interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
           interval == D3DPRESENT_INTERVAL_FOUR || interval == static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE);
}

}  // namespace

HRESULT NormalisePresentParameters(const D3DPRESENT_PARAMETERS& given, D3DPRESENT_PARAMETERS* normalised)
{
    // Working on a copy leaves *normalised untouched when any check rejects the call.
    D3DPRESENT_PARAMETERS pp = given;
    if (pp.BackBufferCount == 0) {
        pp.BackBufferCount = 1;
    }
    // After the 0-to-1 default, counts 1 to 3 pass; 4 fails here.
    if (pp.BackBufferCount > 3) {
        return D3DERR_INVALIDCALL;
    }
    // Treats DISCARD through COPY_VSYNC as one range of values; anything outside it is refused.
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
        return D3DERR_INVALIDCALL;
    }
    // Copy swaps present one buffer.
    if ((pp.SwapEffect == D3DSWAPEFFECT_COPY || pp.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) && pp.BackBufferCount != 1) {
        return D3DERR_INVALIDCALL;
    }
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
        return D3DERR_INVALIDCALL;
    }
    // Only the lockable-back-buffer flag may be set; any other bit fails the call.
    if ((pp.Flags & ~static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) != 0) {
        return D3DERR_INVALIDCALL;
    }

    if (pp.Windowed) {
        // The mode is read once, so the default format and the comparison use the same mode.
        const D3DDISPLAYMODE desktop = DesktopMode();
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN) {
            pp.BackBufferFormat = desktop.Format;
        }
        // A window shows the back buffer on the desktop as it stands: same format, no
        // refresh rate or interval of its own.
        if (pp.BackBufferFormat != desktop.Format) {
            return D3DERR_INVALIDCALL;
        }
        if (pp.FullScreen_RefreshRateInHz != 0 || pp.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0 || pp.BackBufferWidth > kMaxBackBufferSide ||
            pp.BackBufferHeight > kMaxBackBufferSide) {
            return D3DERR_INVALIDCALL;
        }
    } else {
        if (!IsBackBufferFormat(pp.BackBufferFormat)) {
            return D3DERR_INVALIDCALL;
        }
        // Full screen switches to a listed mode; an alpha back buffer shows on its X8 mode.
        if (!IsListedMode(pp.BackBufferWidth, pp.BackBufferHeight, pp.FullScreen_RefreshRateInHz, D3DFMT_X8R8G8B8)) {
            return D3DERR_INVALIDCALL;
        }
        if (!IsKnownInterval(pp.FullScreen_PresentationInterval)) {
            return D3DERR_INVALIDCALL;
        }
    }

    // The depth format is checked only when an automatic depth buffer is asked for; otherwise it
    // is not looked at.
    if (pp.EnableAutoDepthStencil && !IsDepthFormatSupported(pp.AutoDepthStencilFormat)) {
        return D3DERR_INVALIDCALL;
    }
    *normalised = pp;
    return D3D_OK;
}

}  // namespace d3d8
