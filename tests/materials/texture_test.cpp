// TGA decoding, pixel addressing, the colour bleed and the device texture.
#include "materials_fixture.h"

namespace materials_test {
namespace {

// Full-intensity primary colours, so any channel swap or loss shows as a mismatch.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
// One step off the key colour in green: the colour key only matches exact magenta.
constexpr Rgba kNearMagenta{255, 1, 255, 255};

using TextureTest = MaterialsFixture;

// Fetches pixel (x, y) as an Rgba through GetPixel's four output pointers.
Rgba PixelOf(const TextureClass* t, int16_t x, int16_t y)
{
    // The starting values are non-zero and all different, so a channel GetPixel leaves unwritten
    // cannot pass for a decoded zero.
    Rgba p{1, 2, 3, 4};
    t->GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
    return p;
}

// Exact match on all four channels, with no tolerance.
bool Same(Rgba a, Rgba b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(TextureTest, TgaDepthsGiveAlphaAndFlagsAsStored)
{
    // One 1 x 1 image per case: its bit depth, whether the colour key is on, the pixel written to
    // the file, the pixel expected back and the expected hasAlpha.
    struct Case {
        const char* what;
        uint8_t bits;
        uint8_t colourKey;
        Rgba stored;
        Rgba expected;
        uint8_t hasAlpha;
    };
    // A 24-bit file holds no alpha, so the stored 0 is never written and reads back as 255. A
    // 32-bit file sets hasAlpha even at alpha 255. A keyed magenta pixel sets hasAlpha because it
    // turns transparent.
    const Case cases[] = {
        {"24-bit: opaque", 24, 0, {10, 20, 30, 0}, {10, 20, 30, 255}, 0},
        {"32-bit: alpha kept, always transparent", 32, 0, {10, 20, 30, 255}, {10, 20, 30, 255}, 1},
        {"32-bit: partial alpha", 32, 0, {10, 20, 30, 77}, {10, 20, 30, 77}, 1},
        {"16-bit is read as three bytes", 16, 0, {10, 20, 30, 0}, {10, 20, 30, 255}, 0},
        {"key: magenta becomes transparent black", 24, 1, kMagenta, {0, 0, 0, 0}, 1},
        {"key: near magenta is kept", 24, 1, kNearMagenta, {255, 1, 255, 255}, 0},
        {"no key: magenta stays", 24, 0, kMagenta, {255, 0, 255, 255}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case its own file and texture name: depth0.tga, depth1.tga and so on.
        const std::string name = "depth" + std::to_string(n++) + ".tga";
        WriteTexture(name, MakeTga(1, 1, c.bits, {c.stored}));
        TextureClass* t = manager_->LoadTexture(name.c_str(), c.colourKey, 1, kPathTextures);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(Same(PixelOf(t, 0, 0), c.expected));
        EXPECT_EQ(t->hasAlpha, c.hasAlpha);
        // Both depths report the header's bit count, even 16, while pixels are always held at 4
        // bytes each.
        EXPECT_EQ(t->depth, c.bits);
        EXPECT_EQ(t->sourceDepth, c.bits);
        // 1 x 1 pixel at 4 bytes per pixel is 4 bytes.
        EXPECT_EQ(t->pixelByteSize, 4u);
        EXPECT_TRUE(LogHas("Loaded Texture - " + name));
    }
}

TEST_F(TextureTest, RowsStayInFileOrderAndTheOriginBitIsIgnored)
{
    // File order: bottom row first. Rows: bottom (red, blue), top (magenta, near magenta).
    const std::vector<Rgba> pixels = {kRed, kBlue, kMagenta, kNearMagenta};
    // 0x20 is the TGA descriptor's top-left origin bit. Both values must give the same layout.
    for (uint8_t descriptor : {uint8_t{0}, uint8_t{0x20}}) {
        SCOPED_TRACE(descriptor);
        const std::string name = "rows" + std::to_string(descriptor) + ".tga";
        WriteTexture(name, MakeTga(2, 2, 24, pixels, 5, descriptor));
        TextureClass* t = manager_->LoadTexture(name.c_str(), 0, 1, kPathTextures);
        ASSERT_NE(t, nullptr);
        // (0, 0) is the first pixel of the last stored row: the image's top-left.
        EXPECT_TRUE(Same(PixelOf(t, 0, 0), kMagenta));
        // (1, 1) is the second pixel of the bottom row: blue, the image's bottom-right.
        EXPECT_TRUE(Same(PixelOf(t, 1, 1), kBlue));
        // Memory keeps file order in B,G,R,A, so byte 2 is red's red channel and byte 0 its blue
        // channel.
        EXPECT_EQ(t->pixels[2], 255);  // first memory pixel is the bottom-left: red in B,G,R,A
        EXPECT_EQ(t->pixels[0], 0);
        // Coordinates wrap.
        EXPECT_TRUE(Same(PixelOf(t, 2, 3), kRed));
        // x -1 wraps to 1, so this reads the top-right pixel: near magenta.
        EXPECT_TRUE(Same(PixelOf(t, -1, 0), kNearMagenta));
    }
}

TEST_F(TextureTest, PixelWritesAndClampedAdds)
{
    // An alpha of 10, below 255, marks the solid texture as having alpha.
    TextureClass* t = manager_->CreateSolidTexture(2, 2, "solid", 100, 200, 250, 10);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->hasAlpha, 1);
    // Adds per channel and clamps at 255: 100+100=200, 200+100=300 gives 255, 250+10=260 gives
    // 255, 10+250=260 gives 255.
    t->AddPixel(1, 0, 100, 100, 10, 250);
    EXPECT_TRUE(Same(PixelOf(t, 1, 0), Rgba{200, 255, 255, 255}));
    t->SetPixel(0, 1, 1, 2, 3, 4);
    EXPECT_TRUE(Same(PixelOf(t, 0, 1), Rgba{1, 2, 3, 4}));
    // Pixel (0, 0) keeps the solid fill: neither write touched it.
    EXPECT_TRUE(Same(PixelOf(t, 0, 0), Rgba{100, 200, 250, 10}));
}

TEST_F(TextureTest, BleedPullsNeighbourColourIntoKeyedPixels)
{
    // 3 x 1: keyed, red, keyed; and a lone keyed pixel with only keyed neighbours.
    WriteTexture("bleed.tga", MakeTga(3, 1, 24, {kMagenta, kRed, kMagenta}));
    // With the key on, both magenta pixels become transparent and take red's colour from their
    // neighbour. Their alpha stays 0.
    TextureClass* t = manager_->LoadTexture("bleed.tga", 1, 1, kPathTextures);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Same(PixelOf(t, 0, 0), Rgba{255, 0, 0, 0}));
    EXPECT_TRUE(Same(PixelOf(t, 1, 0), kRed));
    EXPECT_TRUE(Same(PixelOf(t, 2, 0), Rgba{255, 0, 0, 0}));

    // Every pixel is keyed, so no neighbour has any colour to give.
    WriteTexture("lone.tga", MakeTga(2, 1, 24, {kMagenta, kMagenta}));
    TextureClass* lone = manager_->LoadTexture("lone.tga", 1, 1, kPathTextures);
    ASSERT_NE(lone, nullptr);
    // With nothing to bleed from, the pixel stays transparent black.
    EXPECT_TRUE(Same(PixelOf(lone, 0, 0), Rgba{0, 0, 0, 0}));

    // Half-transparent pixel: mixes its own colour with the neighbours' mean.
    TextureClass* mix = manager_->CreateSolidTexture(2, 1, "mix", 0, 0, 0, 255);
    // The only other pixel is opaque red, so the neighbours' mean is red.
    mix->SetPixel(0, 0, 255, 0, 0, 255);
    // An alpha of 51 is 20% of 255, so the pixel keeps 20% of its own colour and takes 80% from
    // the neighbours.
    mix->SetPixel(1, 0, 0, 0, 200, 51);
    mix->BleedPixel(1, 0);
    // ((255 / 255) * 255 ... red: (255 * 204 + 0 * 51) / 255 = 204; blue: (0 + 200 * 51) / 255 = 40.
    EXPECT_TRUE(Same(PixelOf(mix, 1, 0), Rgba{204, 0, 40, 51}));
}

TEST_F(TextureTest, DamagedTgaFilesAreRefusedAndLeaveNoTexture)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // A valid 32-bit 1 x 1 file, whose header then claims a far larger image.
    std::vector<uint8_t> hugeHeader = MakeTga(1, 1, 32, {kRed});
    // Bytes 12-13 are the header's little-endian width and bytes 14-15 its height. 0x7FFF makes
    // each 32767.
    hugeHeader[12] = 0xFF;
    hugeHeader[13] = 0x7F;
    hugeHeader[14] = 0xFF;
    hugeHeader[15] = 0x7F;
    // Each case must be refused with its own log line. Ten bytes is less than the 18-byte TGA
    // header.
    const Case cases[] = {
        {"zero width", MakeTga(0, 4, 24, {}), "TGA image size 0 x 4 refused"},
        {"negative height", MakeTga(2, -3, 24, {}), "TGA image size 2 x -3 refused"},
        {"shorter than its header", std::vector<uint8_t>(10, 0), "TGA file is shorter than its header"},
        {"32767 x 32767 in a tiny file", hugeHeader, "TGA file is shorter than its image, too large to keep"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(n++) + ".tga";
        WriteTexture(name, c.bytes);
        // The count must not change: a refused file registers no texture, and FindTexture cannot
        // reach one either.
        const int32_t before = manager_->textureCount;
        EXPECT_EQ(manager_->LoadTexture(name.c_str(), 0, 1, kPathTextures), nullptr);
        EXPECT_EQ(manager_->textureCount, before);
        EXPECT_EQ(manager_->FindTexture(name.c_str()), nullptr);
        EXPECT_TRUE(LogHas(c.logged)) << Log();
    }
    // A missing file: no texture, nothing logged by the loader.
    EXPECT_EQ(manager_->LoadTexture("missing.tga", 0, 1, kPathTextures), nullptr);
    // The loader logs no line naming a missing file.
    EXPECT_FALSE(LogHas("missing.tga"));
    // The loader always ends in the base directory.
    EXPECT_EQ(fs::current_path(), root_);
}

// A file cut inside its pixels keeps its texture: what the file holds, and zero for the rest
// (a pixel cut in two is missing as a whole), with one warning.
TEST_F(TextureTest, ShortTgaFilesGiveThePixelsTheyHoldAndZeroForTheRest)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t held;  // leading pixels in file order that the file holds
        Rgba colour;   // those pixels as decoded
    };
    // Dropping the last byte leaves the 16th pixel with 2 of its 3 bytes, so only 15 whole pixels
    // are held.
    std::vector<uint8_t> cutPixel = MakeTga(4, 4, 24, std::vector<Rgba>(16, kRed));
    cutPixel.resize(cutPixel.size() - 1);
    // 18 header bytes, plus 5 pixels of 4 bytes, plus 2 stray bytes, is five and a half pixels, so
    // 5 are held.
    std::vector<uint8_t> cut32 = MakeTga(4, 4, 32, std::vector<Rgba>(16, Rgba{0, 0, 255, 80}));
    cut32.resize(18 + 5 * 4 + 2);
    std::vector<uint8_t> idPastEnd = MakeTga(4, 4, 24, {});
    // Byte 0 is the TGA id-field length. 200 id bytes run past the end of a file with no pixels,
    // so nothing is held.
    idPastEnd[0] = 200;
    const Case cases[] = {
        {"15 of 16 pixels", MakeTga(4, 4, 24, std::vector<Rgba>(15, kRed)), 15, kRed},
        {"the last pixel cut in two", cutPixel, 15, kRed},
        {"32-bit, 5 pixels and a half", cut32, 5, Rgba{0, 0, 255, 80}},
        {"no pixels at all", MakeTga(4, 4, 24, {}), 0, kRed},
        {"an id field past the end", idPastEnd, 0, kRed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "short" + std::to_string(n++) + ".tga";
        WriteTexture(name, c.bytes);
        TextureClass* t = manager_->LoadTexture(name.c_str(), 0, 1, kPathTextures);
        ASSERT_NE(t, nullptr);
        // The image stays full size: 4 x 4 pixels at 4 bytes each is 64 bytes.
        ASSERT_EQ(t->pixelByteSize, 64u);
        for (int32_t i = 0; i < 16; ++i) {
            // File order is storage order: pixel i of the file is stored pixel i.
            const uint8_t* p = t->pixels + i * 4;
            // Memory is B,G,R,A. Reordering it to R,G,B,A lets Same compare it with the case
            // colour.
            const Rgba got{p[2], p[1], p[0], p[3]};
            // Missing pixels are zero in every channel, alpha included.
            EXPECT_TRUE(Same(got, i < c.held ? c.colour : Rgba{0, 0, 0, 0})) << "pixel " << i;
        }
        const std::string warning = "TGA file is shorter than its image, the missing pixels are zero : " + name;
        // One warning per file, not one per missing pixel.
        EXPECT_EQ(LinesWith(warning), 1) << Log();
    }
}

TEST_F(TextureTest, DecodingAgainReplacesThePixels)
{
    WriteSolidTga("again.tga", 2, 2, kRed);
    TextureClass* t = manager_->LoadTexture("again.tga", 0, 1, kPathTextures);
    ASSERT_NE(t, nullptr);
    WriteSolidTga("again.tga", 3, 1, kBlue);
    // LoadTGA reads the texture's file again under the same name. The new 3 x 1 image replaces the
    // 2 x 2 one: 3 pixels at 4 bytes is 12.
    ASSERT_TRUE(t->LoadTGA());
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 1);
    EXPECT_EQ(t->pixelByteSize, 12u);
    EXPECT_TRUE(Same(PixelOf(t, 2, 0), kBlue));
}

TEST_F(TextureTest, DeviceTextureLevelsAndFormats)
{
    GiveDevice();
    WriteSolidTga("big.tga", 256, 256, kRed);
    TextureClass* t = manager_->LoadTexture("big.tga", 0, 1, kPathTextures);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->deviceTexture, nullptr);
    // 256 wide gives levels of 256, 128, 64, 32, 16, 8, 4, 2 and 1: 9 in all.
    EXPECT_EQ(t->deviceTexture->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc{};
    t->deviceTexture->GetLevelDesc(0, &desc);
    // A texture without alpha gets the X8R8G8B8 format in the managed pool.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // The smallest level is the whole image scaled down.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->deviceTexture->LockRect(8, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 8 is the single 1 x 1 pixel. With its unused top byte masked off, pure red reads
    // 0x00FF0000.
    EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits) & 0x00FFFFFFu, 0x00FF0000u);
    t->deviceTexture->UnlockRect(8);

    // Setting DoMips to 1 gives a single level. Going by this test, a full chain appears only with
    // DoMips at 0 and mipFlag set.
    manager_->DoMips = 1;
    ASSERT_EQ(t->CreateDeviceTexture(), D3D_OK);
    EXPECT_EQ(t->deviceTexture->GetLevelCount(), 1u);
    manager_->DoMips = 0;
    // With DoMips back at 0 but the texture's mipFlag cleared, there is still only one level.
    t->mipFlag = 0;
    ASSERT_EQ(t->CreateDeviceTexture(), D3D_OK);
    EXPECT_EQ(t->deviceTexture->GetLevelCount(), 1u);

    // Alpha textures follow the back buffer's depth.
    TextureClass* alpha = manager_->CreateSolidTexture(4, 4, "alpha", 1, 2, 3, 128);
    ASSERT_NE(alpha->deviceTexture, nullptr);
    alpha->deviceTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // On a 16-bit back buffer, alpha textures drop to A4R4G4B4, while textures without alpha take
    // defaultTextureFormat.
    engine_->backBufferFormat = D3DFMT_R5G6B5;
    manager_->defaultTextureFormat = D3DFMT_R5G6B5;
    ASSERT_EQ(alpha->CreateDeviceTexture(), D3D_OK);
    alpha->deviceTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    ASSERT_EQ(t->CreateDeviceTexture(), D3D_OK);
    t->deviceTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
}

// Whichever way a texture came (a TGA or BMP file, one colour, a pack), its device textures
// follow the manager's settings of the moment: the format without alpha, and DoMips.
TEST_F(TextureTest, EveryKindOfTextureFollowsTheManagersSettings)
{
    GiveDevice();
    WriteSolidTga("packed.tga", 8, 8, kRed);
    // GetMaterial loads packed.tga. Saving and reloading the pack then makes that texture one that
    // came from the pack.
    ASSERT_NE(manager_->GetMaterial("packed.tga", 0, 0, 1), nullptr);
    ASSERT_TRUE(manager_->SavePak("Settings.Pak", 0));
    ASSERT_TRUE(manager_->LoadPak("Settings.Pak"));
    WriteSolidTga("file.tga", 8, 8, kRed);
    WriteTexture("file.bmp", MakeBmp(8, std::vector<std::vector<Rgba>>(8, std::vector<Rgba>(8, kBlue)), 24, false));
    const struct {
        const char* what;
        TextureClass* texture;
    } cases[] = {
        {"from a pack", manager_->FindTexture("packed.tga")},
        {"TGA file", manager_->LoadTexture("file.tga", 0, 1, kPathTextures)},
        {"BMP file", manager_->LoadBMPTexture("file.bmp", 0)},
        {"one colour", manager_->CreateSolidTexture(8, 8, "solid", 1, 2, 3, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.texture, nullptr);
        // Both settings are reset on each pass, because the end of the previous case leaves DoMips
        // at 1.
        manager_->DoMips = 0;
        manager_->defaultTextureFormat = D3DFMT_R5G6B5;
        ASSERT_EQ(c.texture->CreateDeviceTexture(), D3D_OK);
        // 8 x 8 gives levels of 8, 4, 2 and 1: 4 in all.
        EXPECT_EQ(c.texture->deviceTexture->GetLevelCount(), 4u);
        D3DSURFACE_DESC desc{};
        c.texture->deviceTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
        manager_->DoMips = 1;
        ASSERT_EQ(c.texture->CreateDeviceTexture(), D3D_OK);
        EXPECT_EQ(c.texture->deviceTexture->GetLevelCount(), 1u);
    }
}

TEST_F(TextureTest, NoDeviceNoPixelsNoDeviceTexture)
{
    WriteSolidTga("early.tga", 2, 2, kRed);
    TextureClass* t = manager_->LoadTexture("early.tga", 0, 1, kPathTextures);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->deviceTexture, nullptr);
    // Without a device, CreateDeviceTexture fails with E_FAIL and leaves no device texture.
    EXPECT_EQ(t->CreateDeviceTexture(), E_FAIL);
    GiveDevice();
    // Made on demand once a device exists.
    EXPECT_NE(t->GetDeviceTexture(), nullptr);
    // A new texture has no pixels, so it still gets no device texture even once a device exists.
    TextureClass* empty = manager_->NewTexture();
    EXPECT_EQ(empty->CreateDeviceTexture(), E_FAIL);
    EXPECT_EQ(empty->GetDeviceTexture(), nullptr);
}

}  // namespace
}  // namespace materials_test
