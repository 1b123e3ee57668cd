// Loading 32-bit images onto surfaces: formats, filters, dither and bad arguments.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx/d3dx8.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;

// Surfaces handed out by Level are kept in surfaces_ and released in TearDown, so a test never
// releases them itself. Read and Load fix the conventions every test uses: packed rows on the way
// out and a tight 32-bit source on the way in.
class D3DXLoadSurface : public D3D8Device {
protected:
    // A texture level of the given size and format, released with the fixture.
    IDirect3DSurface8* Level(UINT width, UINT height, D3DFORMAT format, UINT levels = 1, UINT level = 0)
    {
        IDirect3DTexture8* texture = nullptr;
        // Managed pool, so the level can be locked for reading.
        EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        // The texture reference is dropped at once. The test holds only the surface reference that
        // TearDown releases.
        texture->Release();
        surfaces_.push_back(surface);
        return surface;
    }
    void TearDown() override
    {
        for (IDirect3DSurface8* surface : surfaces_) {
            surface->Release();
        }
        // The surfaces are released before the base teardown handles the device.
        D3D8Device::TearDown();
    }
    // The surface's pixels, row after row, as `Pixel` (DWORD or WORD) values.
    template <class Pixel>
    static std::vector<Pixel> Read(IDirect3DSurface8* surface)
    {
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        // The vector is packed, Width pixels per row. The caller picks Pixel to match the format's
        // size: DWORD for 32-bit formats, WORD for 16-bit ones.
        std::vector<Pixel> pixels(desc.Width * desc.Height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Copied row by row because Pitch may be larger than a row's bytes. A 2-wide 16-bit
            // surface, for example, takes 4 bytes from each row however long the pitch is.
            std::memcpy(&pixels[y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * sizeof(Pixel));
        }
        surface->UnlockRect();
        return pixels;
    }
    static std::vector<DWORD> Read32(IDirect3DSurface8* surface) { return Read<DWORD>(surface); }
    static std::vector<WORD> Read16(IDirect3DSurface8* surface) { return Read<WORD>(surface); }
    static HRESULT Load(IDirect3DSurface8* surface, const DWORD* pixels, UINT width, UINT height, DWORD filter,
                        D3DFORMAT format = D3DFMT_A8R8G8B8, D3DCOLOR key = 0)
    {
        const RECT source = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        // The source pitch is width * 4 because every source here is 32-bit. With no destination
        // rectangle and no palettes, the whole surface is written from the whole source.
        return D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels, format, width * 4, nullptr, &source, filter,
                                         key);
    }

    std::vector<IDirect3DSurface8*> surfaces_;
};

TEST(D3DXFilterValues, PublicValues)
{
    EXPECT_EQ(D3DX_FILTER_NONE, 1);
    EXPECT_EQ(D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0x80004);
}

// A same-size upload without filtering is a format conversion, nothing else.
TEST_F(D3DXLoadSurface, SameSizeConversionPerFormat)
{
    // The source holds alpha values of 0xff, 0x80 and 0x00, which shows how each format keeps,
    // drops or thresholds alpha.
    const DWORD source[4] = {0xff102030, 0x80ff8000, 0x00000000, 0xffffffff};
    struct Case {
        D3DFORMAT format;
        DWORD expected[4];
    };
    // Pixel 1 traced, 0x80ff8000: red 0xff maps to 31. Green 0x80 (128) maps to 128 * 63 / 255 =
    // 31.6, which rounds to 32 in six bits, and to 128 * 31 / 255 = 15.6, which rounds to 16 in
    // five. In the X formats the unused top bits are written as ones, so pixel 2 becomes
    // 0xff000000 or 0x8000.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0xff102030, 0x80ff8000, 0x00000000, 0xffffffff}},
        {D3DFMT_X8R8G8B8, {0xff102030, 0xffff8000, 0xff000000, 0xffffffff}},
        // 4 bits: 0x10 -> 1, 0x20 -> 2, 0x30 -> 3; 0x80 -> 8
        {D3DFMT_A4R4G4B4, {0xf123, 0x8f80, 0x0000, 0xffff}},
        // 5-6-5: 0x10 -> 2, 0x20 -> 8, 0x30 -> 6
        {D3DFMT_R5G6B5, {(2u << 11) | (8u << 5) | 6u, (31u << 11) | (32u << 5), 0x0000, 0xffff}},
        {D3DFMT_X1R5G5B5, {0x8000 | (2u << 10) | (4u << 5) | 6u, 0x8000 | (31u << 10) | (16u << 5), 0x8000, 0xffff}},
        // A one-bit alpha cuts at half.
        {D3DFMT_A1R5G5B5, {0x8000 | (2u << 10) | (4u << 5) | 6u, 0x8000 | (31u << 10) | (16u << 5), 0x0000, 0xffff}},
    };
    for (const Case& c : cases) {
        IDirect3DSurface8* surface = Level(2, 2, c.format);
        ASSERT_EQ(Load(surface, source, 2, 2, D3DX_FILTER_NONE), D3D_OK) << "format " << c.format;
        // The 32-bit formats are read as DWORDs and all the others as WORDs.
        if (c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8) {
            const std::vector<DWORD> got = Read32(surface);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(got[i], c.expected[i]) << "format " << c.format << " pixel " << i;
            }
        } else {
            const std::vector<WORD> got = Read16(surface);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(got[i], c.expected[i]) << "format " << c.format << " pixel " << i;
            }
        }
    }
}

TEST_F(D3DXLoadSurface, RowsKeepTheirOrder)
{
    const DWORD source[3] = {0xff000001, 0xff000002, 0xff000003};  // one pixel a row
    IDirect3DSurface8* surface = Level(1, 3, D3DFMT_A8R8G8B8);
    // The sizes are equal, so filtering changes no value. The check is that the first and last
    // rows are not swapped.
    ASSERT_EQ(Load(surface, source, 1, 3, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), D3D_OK);
    const std::vector<DWORD> got = Read32(surface);
    EXPECT_EQ(got[0], 0xff000001u);
    EXPECT_EQ(got[2], 0xff000003u);
}

// Halving averages each 2 x 2 block exactly: every source pixel counts once.
TEST_F(D3DXLoadSurface, TriangleFilterHalvesByBlockMeans)
{
    const DWORD source[16] = {
        0xff000000, 0xff040000, 0x00000010, 0x40000030, 0xff080000, 0xff0c0000, 0x80000020, 0xc0000040,
        0xff000000, 0xff000000, 0xffffffff, 0xffffffff, 0xff000000, 0xff000000, 0xffffffff, 0xfffffffb,
    };
    // Level 1 of a two-level 4 x 4 chain is 2 x 2, so each destination pixel comes from one 2 x 2
    // block.
    IDirect3DSurface8* surface = Level(4, 4, D3DFMT_A8R8G8B8, 2, 1);
    ASSERT_EQ(Load(surface, source, 4, 4, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), D3D_OK);
    const std::vector<DWORD> got = Read32(surface);
    // Top-left block: red (0 + 4 + 8 + 12) / 4 = 6, giving 0xff060000.
    EXPECT_EQ(got[0], 0xff060000u);
    // Top-right block: alpha (0 + 0x40 + 0x80 + 0xc0) / 4 = 0x60 and blue (0x10 + 0x30 + 0x20 +
    // 0x40) / 4 = 0x28. The colour is averaged without weighting by alpha.
    EXPECT_EQ(got[1], 0x60000028u);
    EXPECT_EQ(got[2], 0xff000000u);
    // Bottom-right block: blue (255 * 3 + 251) / 4 = 254 = 0xfe.
    EXPECT_EQ(got[3], 0xfffffffeu);
}

// Every level is filled from the whole image; the last one is its mean.
TEST_F(D3DXLoadSurface, EveryLevelOfAChainFromTheFullImage)
{
    const UINT size = 64;
    std::vector<DWORD> image(size * size);
    for (UINT y = 0; y < size; ++y) {
        for (UINT x = 0; x < size; ++x) {
            image[y * size + x] = x < size / 2 ? 0xffff0000 : 0xff0000ff;
        }
    }
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain: 64, 32, 16, 8, 4, 2 and 1, which is seven
    // levels.
    ASSERT_EQ(device_->CreateTexture(size, size, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    const DWORD levels = texture->GetLevelCount();
    ASSERT_EQ(levels, 7u);
    for (DWORD level = 0; level < levels; ++level) {
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
        // Each level receives the whole 64 x 64 image and scales it down to its own size.
        ASSERT_EQ(Load(surface, image.data(), size, size, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), D3D_OK);
        const std::vector<DWORD> got = Read32(surface);
        if (level == 0) {
            EXPECT_EQ(got, image);
        } else if (level == 5) {
            // Level 5 is 2 x 2: its left column is the red half and its right column the blue
            // half.
            EXPECT_EQ(got, (std::vector<DWORD>{0xffff0000, 0xff0000ff, 0xffff0000, 0xff0000ff}));
        } else if (level == 6) {
            EXPECT_EQ(got[0], 0xff800080u);  // (127.5, 0, 127.5) rounded
        }
        surface->Release();
    }
    texture->Release();
}

// Sizes that do not halve: each destination pixel weighs the source area it covers.
TEST_F(D3DXLoadSurface, AreaWeightsForOddReductions)
{
    const DWORD source[3] = {0xff000000, 0xfff000f0, 0xff000000};
    IDirect3DSurface8* surface = Level(2, 1, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Load(surface, source, 3, 1, D3DX_FILTER_TRIANGLE), D3D_OK);
    const std::vector<DWORD> got = Read32(surface);
    // Each half covers one black pixel whole and half of the bright one: 240 / 3.
    EXPECT_EQ(got[0], 0xff500050u);
    // Green is 0 in every source pixel, so only red and blue carry the 0x50.
    EXPECT_EQ(got[1], 0xff500050u);
}

// A flat colour between two 5-bit steps must average out to it when dithered.
TEST_F(D3DXLoadSurface, DitherKeepsTheMeanOfSixteenBitLevels)
{
    std::vector<DWORD> flat(16 * 16, 0xff888888);
    // Converts each 5-bit red back to the 0..255 scale (step * 255 / 31) and averages. Step 17,
    // for example, becomes 139.8.
    auto meanRed = [](const std::vector<WORD>& pixels) {
        double sum = 0.0;
        for (WORD p : pixels) {
            sum += ((p >> 11) & 31) * 255.0 / 31.0;
        }
        return sum / pixels.size();
    };
    IDirect3DSurface8* dithered = Level(8, 8, D3DFMT_R5G6B5);
    // The 16 x 16 source is halved to 8 x 8, so dithering works on filtered values, not on a copy.
    ASSERT_EQ(Load(dithered, flat.data(), 16, 16, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), D3D_OK);
    IDirect3DSurface8* plain = Level(8, 8, D3DFMT_R5G6B5);
    ASSERT_EQ(Load(plain, flat.data(), 16, 16, D3DX_FILTER_TRIANGLE), D3D_OK);
    const std::vector<WORD> ditheredPixels = Read16(dithered);
    const std::vector<WORD> plainPixels = Read16(plain);
    // Rounded, 0x88 (136, 16.5 steps) becomes 17 steps (139.8) everywhere; dither mixes 16
    // and 17 so that the mean stays 136 ...
    EXPECT_EQ(plainPixels[0] >> 11, 17);
    EXPECT_GT(meanRed(plainPixels), 139.0);
    EXPECT_NEAR(meanRed(ditheredPixels), 136.0, 1.0);
    bool mixed = false;
    for (WORD p : ditheredPixels) {
        // A result equal everywhere would mean no dithering happened, so at least one pixel must
        // differ from the first.
        mixed |= (p >> 11) != (ditheredPixels[0] >> 11);
    }
    EXPECT_TRUE(mixed);
    // ... and never strays more than one step from the true value.
    for (WORD p : ditheredPixels) {
        EXPECT_GE(p >> 11, 16);
        EXPECT_LE(p >> 11, 17);
    }
}

// Dither has nothing to do for 8-bit channels: level 0 stays an exact copy.
TEST_F(D3DXLoadSurface, DitherLeavesEightBitFormatsExact)
{
    std::vector<DWORD> image(8 * 8);
    for (UINT i = 0; i < image.size(); ++i) {
        // The alpha byte is 3 * i, which is below 256 and different for each of the 64 pixels, so
        // no two source pixels are the same and any change made by dither would show.
        image[i] = 0x01000000u * (i * 3) + i * 0x00030507u;
    }
    IDirect3DSurface8* surface = Level(8, 8, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Load(surface, image.data(), 8, 8, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER), D3D_OK);
    EXPECT_EQ(Read32(surface), image);
}

TEST_F(D3DXLoadSurface, DestinationRectangleAndColourKey)
{
    const DWORD source[4] = {0xff112233, 0xff445566, 0xff778899, 0xff112233};
    IDirect3DSurface8* surface = Level(4, 4, D3DFMT_A8R8G8B8);
    const RECT sourceRect = {0, 0, 2, 2};
    const RECT destRect = {1, 2, 3, 4};
    // A 2 x 2 source with an 8-byte pitch goes into the rectangle from (1, 2) to (3, 4). Source
    // pixels equal to the key, 0xff112233, are written as transparent black.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, &destRect, source, D3DFMT_A8R8G8B8, 8, nullptr, &sourceRect,
                                        D3DX_FILTER_NONE, 0xff112233),
              D3D_OK);
    const std::vector<DWORD> got = Read32(surface);
    // Destination (1, 2) receives source (0, 0), which equals the key. Destination (2, 3) receives
    // source (1, 1), which also equals the key.
    EXPECT_EQ(got[2 * 4 + 1], 0x00000000u);  // keyed out
    EXPECT_EQ(got[2 * 4 + 2], 0xff445566u);
    EXPECT_EQ(got[3 * 4 + 1], 0xff778899u);
    EXPECT_EQ(got[3 * 4 + 2], 0x00000000u);
    EXPECT_EQ(got[0], 0u);  // outside the rectangle: untouched
    EXPECT_EQ(got[2 * 4 + 3], 0u);
}

TEST_F(D3DXLoadSurface, NoFilterOntoALargerSurfaceLeavesTransparentBlack)
{
    const DWORD source[1] = {0xffabcdef};
    IDirect3DSurface8* surface = Level(2, 2, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Load(surface, source, 1, 1, D3DX_FILTER_NONE), D3D_OK);
    // Without filtering, the 1 x 1 source reaches only the top-left pixel, and the other three
    // stay at the new surface's zeros. Point filtering stretches it over all four.
    EXPECT_EQ(Read32(surface), (std::vector<DWORD>{0xffabcdef, 0, 0, 0}));
    ASSERT_EQ(Load(surface, source, 1, 1, D3DX_FILTER_POINT), D3D_OK);
    EXPECT_EQ(Read32(surface), (std::vector<DWORD>(4, 0xffabcdef)));
}

TEST_F(D3DXLoadSurface, BadArgumentsAreRefusedAndWriteNothing)
{
    const DWORD source[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    const RECT whole = {0, 0, 2, 2};
    IDirect3DSurface8* surface = Level(2, 2, D3DFMT_A8R8G8B8);
    struct Case {
        const char* name;
        IDirect3DSurface8* dest;
        const void* memory;
        D3DFORMAT format;
        UINT pitch;
        const RECT* sourceRect;
        const RECT* destRect;
        DWORD filter;
        HRESULT expected;
    };
    const RECT outside = {1, 1, 3, 3};
    const RECT inverted = {2, 0, 0, 2};
    const RECT negative = {-1, 0, 1, 2};
    // Filter 1 is D3DX_FILTER_NONE, so each case breaks exactly one argument. The short pitch is 4
    // bytes against a 2-pixel row of 8, and only the 16-bit source case is refused as data rather
    // than as a call.
    const Case cases[] = {
        {"no surface", nullptr, source, D3DFMT_A8R8G8B8, 8, &whole, nullptr, 1, D3DERR_INVALIDCALL},
        {"no memory", surface, nullptr, D3DFMT_A8R8G8B8, 8, &whole, nullptr, 1, D3DERR_INVALIDCALL},
        {"no source rectangle", surface, source, D3DFMT_A8R8G8B8, 8, nullptr, nullptr, 1, D3DERR_INVALIDCALL},
        {"16-bit source", surface, source, D3DFMT_R5G6B5, 8, &whole, nullptr, 1, D3DXERR_INVALIDDATA},
        {"pitch shorter than a row", surface, source, D3DFMT_A8R8G8B8, 4, &whole, nullptr, 1, D3DERR_INVALIDCALL},
        {"inverted source", surface, source, D3DFMT_A8R8G8B8, 8, &inverted, nullptr, 1, D3DERR_INVALIDCALL},
        {"negative source", surface, source, D3DFMT_A8R8G8B8, 8, &negative, nullptr, 1, D3DERR_INVALIDCALL},
        {"destination outside", surface, source, D3DFMT_A8R8G8B8, 8, &whole, &outside, 1, D3DERR_INVALIDCALL},
        {"filter 0", surface, source, D3DFMT_A8R8G8B8, 8, &whole, nullptr, 0, D3DERR_INVALIDCALL},
        {"filter 6", surface, source, D3DFMT_A8R8G8B8, 8, &whole, nullptr, 6, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(c.dest, nullptr, c.destRect, c.memory, c.format, c.pitch, nullptr,
                                            c.sourceRect, c.filter, 0),
                  c.expected)
            << c.name;
    }
    // The source is all white, so a single write from any refused case would show here.
    EXPECT_EQ(Read32(surface), (std::vector<DWORD>(4, 0u)));

    // A surface that cannot be locked reports it.
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    // A depth-stencil surface cannot be locked, and the load reports it as invalid data.
    EXPECT_EQ(Load(depth, source, 2, 2, D3DX_FILTER_NONE), D3DXERR_INVALIDDATA);
    depth->Release();
    IDirect3DSurface8* locked = Level(2, 2, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT lock;
    ASSERT_EQ(locked->LockRect(&lock, nullptr, 0), D3D_OK);
    // Loading into a surface that is already locked is refused as an invalid call. The surface is
    // unlocked afterwards so TearDown releases it in that state.
    EXPECT_EQ(Load(locked, source, 2, 2, D3DX_FILTER_NONE), D3DERR_INVALIDCALL);
    locked->UnlockRect();
}

}  // namespace
