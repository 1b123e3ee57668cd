// D3DXLoadSurfaceFromMemory: resamples a 32-bit image onto a surface and converts it to
// the surface's format.
#include <cstring>

#include "platform/d3dx/d3dx8.h"
#include "platform/d3dx/pixel_pack.h"
#include "platform/d3dx/resample_axis.h"

namespace {

using d3dx::FilteredColour;
using d3dx::ResampleAxis;
using d3dx::ResampleKind;

// True when rect is non-empty and lies inside a width x height surface. Right and bottom are
// exclusive, so a 64 x 32 surface accepts {0, 0, 64, 32} but refuses {0, 0, 65, 32} and {5, 0, 5,
// 32}.
bool ValidRect(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// Only the low byte picks the kind, so the mirror and dither bits above it never affect this
// choice. A low byte of 0, or any value not listed, makes this return false and leaves kind unset.
bool KindFromFilter(DWORD filter, ResampleKind* kind)
{
    switch (filter & 0xff) {
    case D3DX_FILTER_NONE:
        *kind = ResampleKind::kNone;
        return true;
    case D3DX_FILTER_POINT:
        *kind = ResampleKind::kPoint;
        return true;
    // The box, triangle and linear filters all average the area a pixel covers: exact
    // for the halvings of a mip chain, and every source pixel counts.
    case D3DX_FILTER_LINEAR:
    case D3DX_FILTER_TRIANGLE:
    case D3DX_FILTER_BOX:
        *kind = ResampleKind::kArea;
        return true;
    default:
        return false;
    }
}

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY*,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    // A null srcRect is refused rather than meaning the whole image, because no source height is
    // passed in to build one from.
    if (destSurface == nullptr || srcMemory == nullptr || srcRect == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (srcFormat != D3DFMT_A8R8G8B8 && srcFormat != D3DFMT_X8R8G8B8) {
        return D3DXERR_INVALIDDATA;
    }
    // D3DX_DEFAULT is all ones, so its low byte is 0xff, which KindFromFilter refuses. It has to
    // be replaced before that test.
    if (filter == D3DX_DEFAULT) {
        filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    }
    ResampleKind kind;
    if (!KindFromFilter(filter, &kind)) {
        return D3DERR_INVALIDCALL;
    }

    const RECT& source = *srcRect;
    // Each row must hold right * 4 bytes within the pitch; e.g. right 100 needs a srcPitch of at
    // least 400. The product is widened to 64 bits so a large right cannot wrap round and pass.
    if (source.left < 0 || source.top < 0 || source.left >= source.right || source.top >= source.bottom ||
        static_cast<unsigned long long>(source.right) * 4 > srcPitch) {
        return D3DERR_INVALIDCALL;
    }

    D3DSURFACE_DESC desc;
    HRESULT hr = destSurface->GetDesc(&desc);
    if (FAILED(hr)) {
        return hr;
    }
    // Checked before the lock so that an unsupported destination format leaves the surface
    // untouched.
    if (!d3dx::CanPack(desc.Format)) {
        return D3DXERR_INVALIDDATA;
    }
    RECT dest = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (destRect != nullptr) {
        if (!ValidRect(*destRect, desc.Width, desc.Height)) {
            return D3DERR_INVALIDCALL;
        }
        dest = *destRect;
    }
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;

    ResampleAxis columns;
    ResampleAxis rows;
    // The taps carry absolute source coordinates (offset by left and top), which is why
    // sourceBytes below is the image's top-left and not srcRect's. The row axis is built only if
    // the column axis succeeded.
    if (!columns.Build(kind, source.left, source.right - source.left, destWidth) ||
        !rows.Build(kind, source.top, source.bottom - source.top, destHeight)) {
        return D3DERR_INVALIDCALL;
    }

    D3DLOCKED_RECT locked;
    // Only dest is locked, so pBits addresses dest's top-left pixel and loop row y is surface row
    // dest.top + y.
    hr = destSurface->LockRect(&locked, &dest, 0);
    if (FAILED(hr)) {
        return hr;
    }

    const bool dither = (filter & D3DX_FILTER_DITHER) != 0;
    const bool opaqueSource = srcFormat == D3DFMT_X8R8G8B8;
    // CanPack admits only 32-bit and 16-bit formats, so every format that is not one of the two
    // 32-bit ones is 2 bytes a pixel.
    const int bytesPerPixel = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8 ? 4 : 2;
    const BYTE* sourceBytes = static_cast<const BYTE*>(srcMemory);

    for (int y = 0; y < destHeight; ++y) {
        BYTE* out = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        const d3dx::ResampleTap* rowTaps = rows.Taps(y);
        const int rowTapCount = rows.TapCount(y);
        for (int x = 0; x < destWidth; ++x) {
            const d3dx::ResampleTap* columnTaps = columns.Taps(x);
            const int columnTapCount = columns.TapCount(x);
            // Sums stay on the 0..255 scale: a destination pixel's weights add up to 1, or to 0
            // when it reads no source, which leaves transparent black.
            FilteredColour sum = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int j = 0; j < rowTapCount; ++j) {
                const BYTE* sourceRow = sourceBytes + static_cast<size_t>(rowTaps[j].index) * srcPitch;
                for (int i = 0; i < columnTapCount; ++i) {
                    DWORD pixel;
                    std::memcpy(&pixel, sourceRow + static_cast<size_t>(columnTaps[i].index) * 4, 4);
                    // Alpha is forced before the colour-key test, so with an X8R8G8B8 source the
                    // key matches only if its own alpha byte is 0xff.
                    if (opaqueSource) {
                        pixel |= 0xff000000u;
                    }
                    // The colour key turns matching pixels into transparent black.
                    if (colorKey != 0 && pixel == colorKey) {
                        pixel = 0;
                    }
                    // A 2-D tap's weight is the product of its row and column weights; halving
                    // with an area filter gives four taps of 0.5 * 0.5 = 0.25.
                    const float weight = rowTaps[j].weight * columnTaps[i].weight;
                    sum.a += weight * static_cast<float>(pixel >> 24);
                    sum.r += weight * static_cast<float>((pixel >> 16) & 0xff);
                    sum.g += weight * static_cast<float>((pixel >> 8) & 0xff);
                    sum.b += weight * static_cast<float>(pixel & 0xff);
                }
            }
            // The dither position is given in surface coordinates, not rect-relative ones, so
            // loads into neighbouring rectangles continue one pattern.
            d3dx::PackPixel(desc.Format, sum, dither, dest.left + x, dest.top + y,
                            out + static_cast<size_t>(x) * bytesPerPixel);
        }
    }
    // No return sits between the lock and here, so every successful lock is matched by this
    // unlock.
    destSurface->UnlockRect();
    return D3D_OK;
}
