/*
 * Holds a texture's image as a block of four-byte pixels kept in memory and builds the Direct3D 8
 * texture from it. LoadTGA reads a file from the texture's data path into memory, and DecodeTGA
 * turns it into the block, applying the colour key and edge bleed. CreateDeviceTexture then
 * uploads the block to every mip level. Because the block is kept, the device texture can be
 * released and rebuilt later through GetDeviceTexture. All pixel access goes through PixelAt,
 * which wraps coordinates and flips rows. Serialize saves or loads the same fields in one fixed
 * order, optionally followed by the raw block.
 */
#include "materials/texture_class.h"

#include <cstdio>
#include <cstring>

#include "archive/gfs.h"
#include "engine/display_formats.h"
#include "engine/engine_context.h"
#include "engine/path_record.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "foundation/tree_view.h"
#include "materials/material_environment.h"
#include "materials/material_manager.h"
#include "platform/d3dx/d3dx8.h"
#include "platform/types/little_endian.h"
#include "platform/win32/files.h"

namespace {

// The TGA header length before the optional image ID field; pixel data starts at this plus the ID
// length held in byte 0.
constexpr uint32_t kTgaHeaderSize = 18;
// D3DX uses this filter when converting the 32-bit block to each level's format and size: triangle
// filtering with dithering.
constexpr DWORD kUploadFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;

// Saturates an int to a channel byte: 300 gives 255, -4 gives 0, and 77 stays 77.
uint8_t ClampChannel(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// The whole of a file, in a MemAlloc block; null when it cannot be read.
uint8_t* ReadWholeFile(FILE* file, uint32_t* size)
{
    *size = 0;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return nullptr;
    }
    const long length = std::ftell(file);
    // The cap keeps length + 1 within uint32_t for the allocation below, and the seek back to the
    // start must succeed before any read.
    if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFF0ul || std::fseek(file, 0, SEEK_SET) != 0) {
        return nullptr;
    }
    // One spare byte past the data means an empty file still gets a block of size 0, which
    // DecodeTGA then refuses as shorter than its header.
    uint8_t* bytes =
        static_cast<uint8_t*>(MemAllocRaw(static_cast<uint32_t>(length) + 1, "Tex File", kTrackLineBuffer));
    if (bytes == nullptr) {
        return nullptr;
    }
    // A short read frees the block, so the caller owns memory only when the result is non-null.
    if (std::fread(bytes, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
        MemFree(bytes);
        return nullptr;
    }
    *size = static_cast<uint32_t>(length);
    return bytes;
}

}  // namespace

// Starts with no pixels and no device texture; mipFlag 1 asks for a full mip chain unless the
// owner's single-level setting overrides it.
TextureClass::TextureClass()
    : group(0), fileName{}, colourKey(0), mipFlag(1), pathId(0), hasSource(0), referenceCount(0), pixelByteSize(0),
      hasAlpha(0), width(0), height(0), depth(0), sourceDepth(0), pixels(nullptr), deviceTexture(nullptr)
{
    typeId = kTypeIdTexture;
    SetName("Texture");
}

TextureClass::~TextureClass()
{
    FreePixels();
    ReleaseDeviceTexture();
}

// Gives the byte address of a pixel from top-down coordinates, or null with no image. Example:
// width 64, height 32, (x -1, y 0) gives column 63, row 0, stored row 31, offset (31*64+63)*4 =
// 8188.
uint8_t* TextureClass::PixelAt(int16_t x, int16_t y) const
{
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Negative coordinates wrap like the positive ones.
    int32_t column = x % width;
    int32_t row = y % height;
    if (column < 0) {
        column += width;
    }
    if (row < 0) {
        row += height;
    }
    // Rows are stored bottom-up, so the top row (y 0) is the last stored row.
    const int32_t storedRow = height - 1 - row;
    return pixels +
           (static_cast<uint32_t>(storedRow) * static_cast<uint32_t>(width) + static_cast<uint32_t>(column)) * 4u;
}

// Channels are read in stored order (blue, green, red, alpha), and any null output is skipped.
void TextureClass::GetPixel(int16_t x, int16_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const
{
    const uint8_t* p = PixelAt(x, y);
    if (p == nullptr) {
        return;
    }
    if (b != nullptr) {
        *b = p[0];
    }
    if (g != nullptr) {
        *g = p[1];
    }
    if (r != nullptr) {
        *r = p[2];
    }
    if (a != nullptr) {
        *a = p[3];
    }
}

void TextureClass::SetPixel(int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* p = PixelAt(x, y);
    if (p == nullptr) {
        return;
    }
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

void TextureClass::AddPixel(int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* p = PixelAt(x, y);
    if (p == nullptr) {
        return;
    }
    // The sums are taken as int before clamping, so 200 + 100 gives 255 instead of wrapping to 44.
    p[0] = ClampChannel(p[0] + b);
    p[1] = ClampChannel(p[1] + g);
    p[2] = ClampChannel(p[2] + r);
    p[3] = ClampChannel(p[3] + a);
}

void TextureClass::BleedPixel(int16_t x, int16_t y)
{
    uint8_t* p = PixelAt(x, y);
    if (p == nullptr) {
        return;
    }
    // The eight neighbours. Unlike PixelAt, these do not wrap, so a pixel on the edge uses only
    // the neighbours inside the image.
    static const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    int32_t sumR = 0, sumG = 0, sumB = 0, sumAlpha = 0;
    for (const auto& offset : kOffsets) {
        const int32_t nx = x + offset[0];
        const int32_t ny = y + offset[1];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
            continue;
        }
        uint8_t r = 0, g = 0, b = 0, a = 0;
        GetPixel(static_cast<int16_t>(nx), static_cast<int16_t>(ny), &r, &g, &b, &a);
        // Each neighbour's colour is weighted by its alpha, so transparent neighbours, including
        // keyed pixels already bled, add nothing and colour does not creep across the image.
        sumR += a * r;
        sumG += a * g;
        sumB += a * b;
        sumAlpha += a;
    }
    // With no visible neighbour, the pixel is left unchanged.
    if (sumAlpha <= 0) {
        return;
    }
    // Blends toward the neighbours' average by the pixel's transparency and leaves alpha alone.
    // Example: with a = 0 and one neighbour red 200 at alpha 255, the rest transparent, red
    // becomes (200*255 + 0)/255 = 200. At a = 255 the pixel keeps its own colour.
    const int32_t a = p[3];
    p[0] = static_cast<uint8_t>(((sumB / sumAlpha) * (255 - a) + p[0] * a) / 255);
    p[1] = static_cast<uint8_t>(((sumG / sumAlpha) * (255 - a) + p[1] * a) / 255);
    p[2] = static_cast<uint8_t>(((sumR / sumAlpha) * (255 - a) + p[2] * a) / 255);
}

void TextureClass::AdoptPixels(uint8_t* block, uint32_t byteSize)
{
    FreePixels();
    pixels = block;
    pixelByteSize = byteSize;
}

void TextureClass::FreePixels()
{
    if (pixels != nullptr) {
        MemFree(pixels);
        pixels = nullptr;
    }
}

bool TextureClass::DecodeTGA(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < kTgaHeaderSize) {
        LogWarningLine("TGA file is shorter than its header : %s", fileName);
        return false;
    }
    const uint32_t idLength = bytes[0];
    const int16_t w = static_cast<int16_t>(ReadLittleEndian16(bytes + 12));
    const int16_t h = static_cast<int16_t>(ReadLittleEndian16(bytes + 14));
    const uint8_t bits = bytes[16];
    if (w <= 0 || h <= 0) {
        LogWarningLine("TGA image size %d x %d refused : %s", w, h, fileName);
        return false;
    }
    // Anything but 32 bits is read as three bytes a pixel.
    const uint32_t fileBytesPerPixel = (bits / 8 == 4) ? 4u : 3u;
    const uint64_t pixelCount = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    const uint64_t pixelStart = kTgaHeaderSize + idLength;
    // Counts whole pixels after the header and ID field, capped at the image's count. Example: 100
    // x 50 at 24 bits, no ID, 12018 bytes: 4000 of 5000 pixels are present, so the last 1000 stay
    // zero.
    const uint64_t present = size > pixelStart ? (size - pixelStart) / fileBytesPerPixel : 0u;
    const uint64_t readable = present < pixelCount ? present : pixelCount;
    if (readable < pixelCount) {
        // A short file is accepted only up to kMaxShortImageBytes, so a tiny file that claims a
        // huge image is refused before any allocation.
        if (pixelCount * 4u > kMaxShortImageBytes) {
            LogWarningLine("TGA file is shorter than its image, too large to keep : %s", fileName);
            return false;
        }
        LogWarningLine("TGA file is shorter than its image, the missing pixels are zero : %s", fileName);
    }
    const uint32_t byteSize = static_cast<uint32_t>(pixelCount * 4u);
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(byteSize, "Tex Image", kTrackLineBuffer));
    if (block == nullptr) {
        LogWarningLine("No memory for the image of %s", fileName);
        return false;
    }
    // The new block replaces the old image only after allocation succeeds; after any earlier
    // refusal the old pixels and sizes remain.
    AdoptPixels(block, byteSize);
    width = w;
    height = h;
    depth = bits;
    sourceDepth = bits;
    // Cleared here, then set again by the first keyed pixel or by a 32-bit file.
    hasAlpha = 0;

    // File pixels are copied straight into storage order, so the file's first pixel lands in
    // stored row 0, the bottom row.
    const uint8_t* in = bytes + pixelStart;
    uint8_t* out = pixels;
    // The block is zero-filled: pixels past the end of the file stay zero.
    for (uint64_t i = 0; i < readable; ++i) {
        uint8_t b = in[0];
        uint8_t g = in[1];
        uint8_t r = in[2];
        uint8_t a = fileBytesPerPixel == 4 ? in[3] : 255;
        in += fileBytesPerPixel;
        // With a colour key set, pure magenta (255, 0, 255) becomes fully transparent black and
        // marks the texture as having alpha.
        if (colourKey != 0 && r == 255 && g == 0 && b == 255) {
            r = g = b = a = 0;
            hasAlpha = 1;
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
        out += 4;
    }
    // Bleeding runs only after every pixel has been decoded and keyed, so each pixel sees its
    // final neighbours.
    if (colourKey != 0) {
        for (int16_t y = 0; y < height; ++y) {
            for (int16_t x = 0; x < width; ++x) {
                BleedPixel(x, y);
            }
        }
    }
    if (fileBytesPerPixel == 4) {
        hasAlpha = 1;  // a 32-bit file always counts as transparent
    }
    return true;
}

// Opens the file relative to the texture's data path and restores the application path on every
// route. Each return is preceded by EndTextureSection, keeping the section paired.
bool TextureClass::LoadTGA()
{
    BeginTextureSection();
    MaterialsChangeDir(pathId);
    FILE* file = PlatformOpenFile(fileName, "rb");
    bool decoded = false;
    if (file != nullptr) {
        uint32_t size = 0;
        // The file is closed as soon as it is read; decoding works from the memory copy, which is
        // freed afterwards.
        uint8_t* bytes = ReadWholeFile(file, &size);
        std::fclose(file);
        if (bytes == nullptr) {
            LogWarningLine("TGA file cannot be read : %s", fileName);
        } else {
            decoded = DecodeTGA(bytes, size);
            MemFree(bytes);
        }
        if (decoded) {
            LogLine("Loaded Texture - %s", fileName);
        }
    }
    MaterialsChangeDir(kPathApp);
    // Any failure, including a file that will not open, asks the Material Manager to kill this
    // texture.
    if (!decoded) {
        if (g_materialManager != nullptr) {
            g_materialManager->KillTexture(this);
        }
        EndTextureSection();
        return false;
    }
    // Without a device the pixels wait in memory until a later CreateDeviceTexture call.
    if (EngineDevice() != nullptr) {
        CreateDeviceTexture();
    }
    EndTextureSection();
    return true;
}

// Stores the pointers, not the values, so the pointees must stay valid for as long as this texture
// can make device textures.
void TextureClass::FollowSettings(const D3DFORMAT* defaultFormat, const uint8_t* singleLevel)
{
    defaultFormat_ = defaultFormat;
    singleLevel_ = singleLevel;
}

// With no device or no image, returns E_FAIL and creates nothing. Otherwise the previous device
// texture is released first, so a failed creation leaves deviceTexture null.
HRESULT TextureClass::CreateDeviceTexture()
{
    IDirect3DDevice8* device = EngineDevice();
    if (device == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return E_FAIL;
    }
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    // Alpha textures follow the back buffer: A8R8G8B8 at 32 bits, otherwise A4R4G4B4. Opaque
    // textures use the owner's default format, or X8R8G8B8 if it has none.
    if (hasAlpha != 0) {
        format = FormatBits(MaterialsBackBufferFormat()) == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4;
    } else if (defaultFormat_ != nullptr) {
        format = *defaultFormat_;
    }
    ReleaseDeviceTexture();
    const bool singleLevel = singleLevel_ != nullptr && *singleLevel_ != 0;
    // A level count of 0 asks Direct3D for the full chain down to 1 x 1, for example 9 levels for
    // 256 x 256. The single-level setting or mipFlag 0 gives one level.
    const UINT levels = (!singleLevel && mipFlag != 0) ? 0 : 1;
    HRESULT result = device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), levels, 0, format,
                                           D3DPOOL_MANAGED, &deviceTexture);
    if (FAILED(result)) {
        deviceTexture = nullptr;
        return result;
    }
    const RECT source{0, 0, width, height};
    const DWORD levelCount = deviceTexture->GetLevelCount();
    // Every level is filled from the full-size source rectangle, and D3DX shrinks it with
    // kUploadFilter. A level whose surface cannot be fetched is skipped, while the first failed
    // load returns its error.
    for (DWORD level = 0; level < levelCount; ++level) {
        IDirect3DSurface8* surface = nullptr;
        if (FAILED(deviceTexture->GetSurfaceLevel(level, &surface)) || surface == nullptr) {
            continue;
        }
        result = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels, D3DFMT_A8R8G8B8,
                                           static_cast<UINT>(width) * 4u, nullptr, &source, kUploadFilter, 0);
        surface->Release();
        if (result != D3D_OK) {
            return result;
        }
    }
    return result;
}

// Rebuilds the device texture on demand after ReleaseDeviceTexture, but only when Serialize has
// set hasSource.
IDirect3DTexture8* TextureClass::GetDeviceTexture()
{
    if (deviceTexture == nullptr && hasSource != 0) {
        CreateDeviceTexture();
    }
    return deviceTexture;
}

void TextureClass::ReleaseDeviceTexture()
{
    if (deviceTexture != nullptr) {
        deviceTexture->Release();
        deviceTexture = nullptr;
    }
}

// The same calls save or load depending on how the archive is open, so the order and byte counts
// here are the record layout. The reserved words are written as zero.
bool TextureClass::Serialize()
{
    uint32_t reserved = 0;
    GFS::Serialize(&reserved, 4, 0.0f);
    GFS::Serialize(&group, 4, 0.0f);
    GFS::Serialize(&hasAlpha, 1, 0.0f);
    GFS::Serialize(&width, 2, 0.0f);
    GFS::Serialize(&height, 2, 0.0f);
    GFS::Serialize(&pixelByteSize, 4, 0.0f);
    reserved = 0;
    GFS::Serialize(&reserved, 4, 0.0f);
    GFS::Serialize(&depth, 1, 0.0f);
    GFS::Serialize(&sourceDepth, 1, 0.0f);
    reserved = 0;
    GFS::Serialize(&reserved, 4, 0.0f);
    GFS::Serialize(fileName, sizeof fileName, 0.0f);
    GFS::Serialize(&mipFlag, 1, 0.0f);
    GFS::Serialize(&pathId, 4, 0.0f);
    GFS::Serialize(&referenceCount, 4, 0.0f);
    GFS::Serialize(&colourKey, 1, 0.0f);
    bool usable = true;
    if (GFS::IsSaving()) {
        // Pixels are saved only for a texture that has both an image and a device texture.
        uint8_t pixelsFollow = (deviceTexture != nullptr && pixels != nullptr) ? 1 : 0;
        GFS::Serialize(&pixelsFollow, 1, 0.0f);
        if (pixelsFollow != 0) {
            GFS::Serialize(pixels, pixelByteSize, 0.0f);
        }
    } else {
        fileName[sizeof fileName - 1] = '\0';  // a record's name need not be terminated
        uint8_t pixelsFollow = 0;
        GFS::Serialize(&pixelsFollow, 1, 0.0f);
        if (pixelsFollow != 0) {
            // The stored size must equal width * height * 4 and fit in the data the archive still
            // holds. Example: 64 x 32 needs exactly 8192 bytes.
            const uint64_t expected =
                (width > 0 && height > 0) ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u : 0u;
            if (expected == 0 || expected != pixelByteSize || pixelByteSize > GFS::RemainingData()) {
                LogWarningLine("Texture record with a bad image size refused : %s", fileName);
                FreePixels();
                pixelByteSize = 0;
                usable = false;
            } else {
                uint8_t* block = static_cast<uint8_t*>(MemAlloc(pixelByteSize, "Tex Image", kTrackLineBuffer));
                if (block == nullptr) {
                    LogWarningLine("No memory for the image of %s", fileName);
                    // Skipping the bytes keeps the archive positioned at the next record, even
                    // though the texture stays without pixels.
                    GFS::Skip(pixelByteSize, 0.0f);
                } else {
                    GFS::Serialize(block, pixelByteSize, 0.0f);
                    AdoptPixels(block, pixelByteSize);
                    CreateDeviceTexture();
                }
            }
        }
    }
    LogLine("Serialized Texture - %s", fileName);
    // A loaded name without pixels is a file the texture may be decoded from later: it must stay
    // in the data tree, as every other loader's names do. Pixels the record brought are its
    // source whatever the name, and are never decoded again.
    const bool source =
        GFS::IsSaving() || pixels != nullptr || fileName[0] == '\0' || IsDataTreeName(fileName, "Texture file");
    hasSource = source ? 1 : 0;
    return usable;
}

// When the node is selected, draws a 30-unit panel under its row showing size and bit depth, and
// returns the next row position moved down past the panel.
float TextureClass::DrawTreeRow(float x, float y)
{
    const float next = NodeClass::DrawTreeRow(x, y);
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    if (!HasFlag(kNodeSelected) || canvas == nullptr) {
        return next;
    }
    canvas->DrawRect(x + 21.0f, next + 1.0f, 250.0f, 28.0f, 0, 0, 48, 255, false);
    canvas->SetTextColour(255, 255, 255, 255);
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", width, height);
    canvas->DrawText(x + 180.0f, next + 3.0f, 13.0f, text);
    std::snprintf(text, sizeof text, "%d Bit", depth);
    canvas->DrawText(x + 180.0f, next + 15.0f, 13.0f, text);
    return next + 30.0f;
}
