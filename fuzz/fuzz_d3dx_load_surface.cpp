// Loads arbitrary pixels onto surfaces through the D3DX loader: the first bytes choose the
// surface, the formats, the rectangles (bad ones too), the filter and the colour key; the
// rest are the source pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_temp_tree.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx/d3dx8.h"

namespace {

// The bytes before kHeader steer the test; from kHeader on they are source pixels.
constexpr size_t kHeader = 24;

// The device is made once per process; if it cannot be made, no input could run, so the process
// aborts.
IDirect3DDevice8* Device()
{
    static IDirect3DDevice8* device = [] {
        fuzz::TreeRoot();
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (d3d == nullptr) {
            std::abort();
        }
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        IDirect3DDevice8* made = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10)),
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &made) != D3D_OK) {
            std::abort();
        }
        return made;
    }();
    return device;
}

D3DFORMAT PickFormat(uint8_t byte)
{
    static const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_UNKNOWN};
    // The byte picks one of the eight entries by remainder, for example 10 % 8 = 2 gives
    // D3DFMT_R5G6B5; D3DFMT_UNKNOWN is the last entry.
    return formats[byte % (sizeof formats / sizeof formats[0])];
}

// A coordinate mostly inside [0, limit], now and then far outside it.
LONG Coordinate(uint8_t byte, LONG limit)
{
    // Bytes 0xC0 to 0xFF are read as signed, giving -64 to -1, then times 1000, for example 0xC5
    // gives -59 * 1000 = -59000. Other bytes keep their low six bits modulo limit + 1, for example
    // 0x45 with limit 3 gives 5 % 4 = 1.
    if ((byte & 0xC0) == 0xC0) {
        return static_cast<int8_t>(byte) * 1000;
    }
    return static_cast<LONG>(byte & 0x3F) % (limit + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader) {
        return 0;
    }
    IDirect3DDevice8* device = Device();
    // Surface sides run from 1 to 64.
    const UINT destWidth = 1 + data[0] % 64;
    const UINT destHeight = 1 + data[1] % 64;
    const D3DFORMAT destFormat = PickFormat(data[2]);
    const D3DFORMAT srcFormat = PickFormat(data[3]);
    const UINT srcWidth = 1 + data[4] % 64;
    const UINT srcHeight = 1 + data[5] % 64;
    // Each row holds 4 bytes a pixel plus 0 to 12 bytes of padding, for example width 10 and
    // data[6] = 7 give 40 + 3 * 4 = 52.
    const UINT srcPitch = srcWidth * 4 + (data[6] % 4) * 4;
    // The filter choice 0 to 5 sits in the low bits, and the low nibble of data[8] goes to bits 16
    // to 19.
    DWORD filter = data[7] % 6;
    filter |= static_cast<DWORD>(data[8] & 0x0F) << 16;  // dither and wrap bits
    D3DCOLOR key = 0;
    // memcpy reads the key from data[9..12] without an unaligned load.
    std::memcpy(&key, data + 9, sizeof key);
    const RECT srcRect = {Coordinate(data[13], srcWidth), Coordinate(data[14], srcHeight),
                          Coordinate(data[15], srcWidth), Coordinate(data[16], srcHeight)};
    const RECT destRect = {Coordinate(data[17], destWidth), Coordinate(data[18], destHeight),
                           Coordinate(data[19], destWidth), Coordinate(data[20], destHeight)};
    const bool useSrcRect = (data[21] & 1) != 0;
    const bool useDestRect = (data[21] & 2) != 0;
    // Only the edges are bounded, so an inverted rectangle (left > right) still counts as inside
    // and reaches the loader.
    const bool srcRectInside = srcRect.left >= 0 && srcRect.top >= 0 && srcRect.right <= static_cast<LONG>(srcWidth) &&
                               srcRect.bottom <= static_cast<LONG>(srcHeight);

    IDirect3DTexture8* texture = nullptr;
    // If the texture cannot be made, nothing is held and there is nothing to release.
    if (device->CreateTexture(destWidth, destHeight, 1, 0, destFormat, D3DPOOL_MANAGED, &texture) != D3D_OK) {
        return 0;
    }
    IDirect3DSurface8* surface = nullptr;
    if (texture->GetSurfaceLevel(0, &surface) == D3D_OK) {
        // The loader cannot know the source's size: the source is exactly what the rectangle
        // says it is, padded from the input.
        std::vector<uint8_t> pixels(static_cast<size_t>(srcPitch) * srcHeight, 0);
        // At most the buffer's size is copied, and a short input leaves the rest zero.
        std::memcpy(pixels.data(), data + kHeader, std::min(pixels.size(), size - kHeader));
        const RECT whole = {0, 0, static_cast<LONG>(srcWidth), static_cast<LONG>(srcHeight)};
        // A source rectangle outside the buffer would send the loader past it, so it falls back to
        // the whole source. The destination rectangle is passed unchecked whenever it is chosen.
        const RECT* source = useSrcRect && srcRectInside ? &srcRect : &whole;
        D3DXLoadSurfaceFromMemory(surface, nullptr, useDestRect ? &destRect : nullptr, pixels.data(), srcFormat,
                                  srcPitch, nullptr, source, filter, key);
        // The surface is released before the texture it came from.
        surface->Release();
    }
    texture->Release();
    return 0;
}
