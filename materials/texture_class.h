#pragma once
// TextureClass: one image known to the engine. Its pixels stay in memory for its whole life
// (four bytes a pixel, blue, green, red, alpha; rows bottom-up, as uncompressed TGA files
// store them), so the device texture made from them can be dropped and made again at any
// time. Textures are children of the Material Manager, which creates, names and kills them,
// and gives each the settings its device texture is made with.
#include <cstdint>

#include "foundation/node_class.h"
#include "platform/d3d8/d3d8.h"

class TextureClass : public NodeClass {
public:
    TextureClass();
    ~TextureClass() override;

    // Pixel (x, y), x from the left and y from the top; both are reduced modulo the size.
    // Nothing happens (outputs untouched) while the texture has no pixels.
    void GetPixel(int16_t x, int16_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    void SetPixel(int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Adds to each channel, clamped to 0..255.
    void AddPixel(int16_t x, int16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Pulls the alpha-weighted colour of the eight neighbours into a transparent pixel, so
    // bilinear filtering does not blend keyed black into the visible edges.
    void BleedPixel(int16_t x, int16_t y);

    // Decodes the TGA file named by fileName from the data path pathId. A file that cannot
    // be opened kills the texture in the Material Manager and gives false; so does a file
    // the reader refuses (with a log line).
    bool LoadTGA();
    // Fills the texture from a TGA image in memory (colour key and bleed included); false,
    // with a log line, when the image is refused. The old pixels are freed first. A file
    // shorter than its image gives the pixels it holds and zero for the rest, with one
    // warning.
    bool DecodeTGA(const uint8_t* bytes, uint32_t size);

    // The owner's settings every device texture of this one is made with, read each time one
    // is made, so a later change (a new display mode, the "DoMips" statement) holds for the
    // next: the format of a texture without alpha and the flag that makes every device texture
    // single-level. Null for either keeps its default (X8R8G8B8, mip chains allowed).
    void FollowSettings(const D3DFORMAT* defaultFormat, const uint8_t* singleLevel);

    // (Re)creates the device texture from the pixels; E_FAIL without a device or pixels.
    HRESULT CreateDeviceTexture();
    // The device texture; made on demand for a texture that knows its source.
    IDirect3DTexture8* GetDeviceTexture();
    void ReleaseDeviceTexture();
    // Sets the pixel buffer (size width * height * 4, taking ownership of a MemAlloc block);
    // frees the old one.
    void AdoptPixels(uint8_t* block, uint32_t byteSize);
    void FreePixels();

    // The texture record through the open GFS archive (save or load, as it is open for).
    // A loaded record whose image size does not match its width and height is refused with
    // a log line: false, and the texture keeps no pixels.
    bool Serialize();

    float DrawTreeRow(float x, float y) override;

    // Fields, in order.
    uint32_t group;
    char fileName[32];
    uint8_t colourKey;
    uint8_t mipFlag;
    uint32_t pathId;
    uint8_t hasSource;
    int32_t referenceCount;  // material layers holding the texture
    uint32_t pixelByteSize;  // width * height * 4
    uint8_t hasAlpha;
    int16_t width;
    int16_t height;
    uint8_t depth;
    uint8_t sourceDepth;
    uint8_t* pixels;  // null until decoded
    IDirect3DTexture8* deviceTexture;

private:
    uint8_t* PixelAt(int16_t x, int16_t y) const;

    const D3DFORMAT* defaultFormat_ = nullptr;
    const uint8_t* singleLevel_ = nullptr;
};

// Largest width or height a texture may have (sizes are i16).
constexpr int32_t kMaxTextureSide = 32767;
// The largest image (width * height * 4 bytes) a file shorter than its image still gives,
// its missing pixels zero: past it the file would make memory it does not hold (a 4096 x
// 4096 image).
constexpr uint64_t kMaxShortImageBytes = uint64_t{4096} * 4096 * 4;
