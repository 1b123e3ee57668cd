// BMP textures, texture lists and material files.
#include <cstring>

#include "materials/bitmap_reader.h"
#include "materials/texture_list.h"
#include "materials_fixture.h"

namespace materials_test {
namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
// Magenta is the pixel that a colour-keyed load turns fully transparent black, as
// BmpColourKeyAndOtherDepths checks at (2, 0).
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kGrey{90, 90, 90, 255};

using FilesTest = MaterialsFixture;

// A 3 x 2 picture: top row red, green, magenta; bottom row grey, red, green.
const std::vector<std::vector<Rgba>> kPicture = {{kRed, kGreen, kMagenta}, {kGrey, kRed, kGreen}};

// The last MakeBmp argument picks the row order of the file. Both orders, and a TGA of the same
// picture, must decode to identical pixel bytes.
TEST_F(FilesTest, BottomUpTopDownAndTgaGiveTheSameTexture)
{
    WriteTexture("up.bmp", MakeBmp(3, kPicture, 24, false));
    WriteTexture("down.bmp", MakeBmp(3, kPicture, 24, true));
    // The TGA of the same picture stores the bottom row first.
    std::vector<Rgba> tga(kPicture[1]);
    tga.insert(tga.end(), kPicture[0].begin(), kPicture[0].end());
    WriteTexture("same.tga", MakeTga(3, 2, 24, tga));
    TextureClass* up = manager_->LoadBMPTexture("up.bmp", 0);
    TextureClass* down = manager_->LoadBMPTexture("down.bmp", 0);
    TextureClass* same = manager_->LoadTexture("same.tga", 0, 1, kPathTextures);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(same, nullptr);
    // 24 bytes is 3 x 2 pixels at 4 bytes each, whatever the file's bit depth.
    ASSERT_EQ(up->pixelByteSize, 24u);
    EXPECT_EQ(std::memcmp(up->pixels, down->pixels, 24), 0);
    EXPECT_EQ(std::memcmp(up->pixels, same->pixels, 24), 0);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // Pixel (0, 0) reads red, the top-left of kPicture, so y = 0 is the top row.
    up->GetPixel(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g + b, 0);
    EXPECT_EQ(up->depth, 0);
    EXPECT_EQ(up->sourceDepth, 32);
    EXPECT_EQ(up->pathId, 0u);
    EXPECT_EQ(up->colourKey, 0);
    EXPECT_EQ(up->hasAlpha, 0);
    EXPECT_TRUE(LogHas("Loaded Texture - up.bmp"));
    // The lookup ignores case and the colour-key argument, returning the texture already loaded.
    EXPECT_EQ(manager_->LoadBMPTexture("UP.BMP", 1), up);
    // Loading must leave the working directory at the test root.
    EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(FilesTest, BmpColourKeyAndOtherDepths)
{
    WriteTexture("keyed.bmp", MakeBmp(3, kPicture, 24, false));
    // With the colour key on, the magenta pixel at (2, 0) becomes zero in all four channels, and
    // the texture is marked as having alpha.
    TextureClass* keyed = manager_->LoadBMPTexture("keyed.bmp", 1);
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->hasAlpha, 1);
    uint8_t r = 9, g = 9, b = 9, a = 9;
    keyed->GetPixel(2, 0, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 0);
    // An 8-bit image gives the right size, all opaque black.
    WriteTexture("eight.bmp", MakeBmp(5, std::vector<std::vector<Rgba>>(3, std::vector<Rgba>(5, kRed)), 8, false));
    TextureClass* eight = manager_->LoadBMPTexture("eight.bmp", 0);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->width, 5);
    EXPECT_EQ(eight->height, 3);
    // Steps 4 bytes at a time, one pixel per step, over the 5 x 3 image.
    for (uint32_t i = 0; i < eight->pixelByteSize; i += 4) {
        EXPECT_EQ(eight->pixels[i] + eight->pixels[i + 1] + eight->pixels[i + 2], 0);
        EXPECT_EQ(eight->pixels[i + 3], 255);
    }
}

TEST_F(FilesTest, DamagedBmpFilesAreRefused)
{
    // Returns a copy of bytes with value written little-endian over size bytes at the given
    // offset. In the cases below, offsets 18, 22 and 28 are the standard BMP header fields for
    // width, height and bit count.
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    const std::vector<uint8_t> good = MakeBmp(3, kPicture, 24, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
        const char* logged;
    };
    // Every damaged file is refused with result 2 and leaves no pixel or header buffer behind. The
    // most negative 32-bit height, 0x80000000, is refused like the other out-of-range sizes. 32767
    // x 32767 passes the size check but the file cannot supply such an image.
    const Case cases[] = {
        {"not BM", with(good, 0, 'X', 1), 2, nullptr},
        {"shorter than its headers", std::vector<uint8_t>(good.begin(), good.begin() + 40), 2, nullptr},
        {"zero width", with(good, 18, 0, 4), 2, "BMP image size 0 x 2 refused"},
        {"negative width", with(good, 18, static_cast<uint32_t>(-3), 4), 2, "BMP image size -3 x 2 refused"},
        {"height above 32767", with(good, 22, 40000, 4), 2, "BMP image size 3 x 40000 refused"},
        {"most negative height", with(good, 22, 0x80000000u, 4), 2, "refused"},
        {"bit count 23", with(good, 28, 23, 2), 2, "BMP bit count 23 refused"},
        {"bit count 0", with(good, 28, 0, 2), 2, "BMP bit count 0 refused"},
        {"a huge image cut short", with(with(good, 18, 32767, 4), 22, 32767, 4), 2,
         "BMP file is shorter than its image, too large to keep"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapReader reader;
        EXPECT_EQ(reader.ReadMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.result);
        EXPECT_EQ(reader.pixelData, nullptr);
        EXPECT_EQ(reader.headerCopy, nullptr);
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogHas(c.logged)) << Log();
        }
        // A distinct name per case, so that no refused file is ever found as an earlier load.
        const std::string name = "bad" + std::to_string(n++) + ".bmp";
        WriteTexture(name, c.bytes);
        // The manager refuses the same bytes, and the texture count stays 0 after every case.
        EXPECT_EQ(manager_->LoadBMPTexture(name.c_str(), 0), nullptr);
    }
    EXPECT_EQ(manager_->textureCount, 0);
    BitmapReader reader;
    // A file that cannot be opened gives 1, which is distinct from the 2 for refused contents.
    EXPECT_EQ(reader.Read("nowhere.bmp"), 1);
    EXPECT_EQ(reader.ReadMemory(good.data(), static_cast<uint32_t>(good.size())), 0);
    // Bytes 8 to 11 of the kept header are read as a little-endian signed value, and the test
    // expects -2 for this two-row image.
    EXPECT_EQ(reader.headerCopy[8] | (reader.headerCopy[9] << 8) | (reader.headerCopy[10] << 16) |
                  (reader.headerCopy[11] << 24),
              -2);
    uint8_t r = 0;
    // x = 3 is one past the width: the read gives black, and channels passed as null are not
    // written.
    reader.GetPixel(3, 0, &r, nullptr, nullptr, nullptr);  // outside: black
    EXPECT_EQ(r, 0);
}

// A BMP of bitsPerPixel with paletteEntries colours in its palette (which may be fewer than
// the bit count allows), the pixels right after it, all bytes of the image 0x55.
std::vector<uint8_t> BmpWithPalette(int32_t width, int32_t height, uint16_t bits, uint32_t paletteEntries)
{
    // Rows are padded to a multiple of 4 bytes. For example, 7 pixels at 4 bits is 28 bits: (28 +
    // 31) / 32 = 1 word, so 4 bytes. 5 pixels at 16 bits is 80 bits: 111 / 32 = 3 words, so 12
    // bytes.
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31u) / 32u) * 4u;
    // The pixels start after the 54 header bytes and 4 bytes per palette entry. For 16 colours
    // that is 54 + 64 = 118.
    const uint32_t offset = 54 + paletteEntries * 4;
    std::vector<uint8_t> bytes(offset + stride * static_cast<uint32_t>(height), 0x55);
    // The whole image is filled with 0x55 first, then the header area is cleared before
    // PutBmpHeader writes into it.
    std::fill(bytes.begin(), bytes.begin() + 54, 0);
    PutBmpHeader(&bytes, width, height, bits, offset);
    // Palette bytes are numbered 1, 2, 3 and so on, so the test can tell copied bytes from the
    // zeros that fill a short palette.
    for (uint32_t i = 0; i < paletteEntries * 4; ++i) {
        bytes[54 + i] = static_cast<uint8_t>(i + 1);
    }
    return bytes;
}

// Palettes shorter than the bit count allows, and images cut short, are read as far as they
// go (the rest zero) and give their texture: black and opaque for other than 24 bits, with at
// most one warning.
TEST_F(FilesTest, ShortPalettesAndImagesGiveTheirTexture)
{
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    const std::vector<uint8_t> good = MakeBmp(3, kPicture, 24, false);
    std::vector<uint8_t> cutImage = good;
    cutImage.resize(good.size() - 6);  // the top row's padding and last pixel (stored bottom-up)
    // 2 x 2 at 8 bits with 4 entries has its pixels at byte 70. Cutting the file to 60 bytes
    // leaves 6 palette bytes (54 to 59) and no pixels.
    std::vector<uint8_t> cutPalette = BmpWithPalette(2, 2, 8, 4);
    cutPalette.resize(60);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t paletteThere;  // palette bytes the file holds
        bool colours;           // a 24-bit picture: kPicture, the cut pixels black
        const char* warning;    // the one warning, or null for none
    };
    const Case cases[] = {
        {"16 bits in a small file", BmpWithPalette(5, 3, 16, 0), 0, false, nullptr},
        {"8 bits with 16 colours", BmpWithPalette(5, 3, 8, 16), 64, false, nullptr},
        {"4 bits with 3 colours", BmpWithPalette(7, 2, 4, 3), 12, false, nullptr},
        {"8 bits, palette cut by the end of the file", cutPalette, 6, false,
         "BMP file is shorter than its image, the missing pixels are zero"},
        {"24 bits, the image cut", cutImage, 0, true,
         "BMP file is shorter than its image, the missing pixels are zero"},
        {"24 bits, pixels past the end", with(good, 10, 0xFFFFFFF0u, 4), 0, false,
         "BMP file is shorter than its image, the missing pixels are zero"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "short" + std::to_string(n++) + ".bmp";
        // Counts matching lines already logged, so that only this case's warnings are compared.
        const int32_t warningsBefore = c.warning != nullptr ? LinesWith(c.warning) : 0;
        BitmapReader reader;
        ASSERT_EQ(reader.ReadMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), 0);
        if (reader.bitsPerPixel < 24) {
            ASSERT_NE(reader.palette, nullptr);
            // The palette buffer has room for 2 to the power of bits entries at 4 bytes each. At 4
            // bits that is 4 << 4 = 64 bytes, of which the 3-colour case supplies 12.
            const uint32_t room = 4u << reader.bitsPerPixel;
            for (uint32_t i = 0; i < room; ++i) {
                EXPECT_EQ(reader.palette[i], i < c.paletteThere ? static_cast<uint8_t>(i + 1) : 0) << "byte " << i;
            }
        }
        WriteTexture(name, c.bytes);
        TextureClass* t = manager_->LoadBMPTexture(name.c_str(), 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, reader.width);
        EXPECT_EQ(t->height, reader.height);
        for (int16_t y = 0; y < t->height; ++y) {
            for (int16_t x = 0; x < t->width; ++x) {
                uint8_t r = 1, g = 1, b = 1, a = 1;
                t->GetPixel(x, y, &r, &g, &b, &a);
                Rgba expected{0, 0, 0, 255};
                // Only the 24-bit cut case keeps its colours. The one pixel it lost, (2, 0), reads
                // black like everything in the other cases.
                if (c.colours && !(y == 0 && x == 2)) {
                    expected = kPicture[y][x];
                }
                EXPECT_EQ(r, expected.r) << x << "," << y;
                EXPECT_EQ(g, expected.g) << x << "," << y;
                EXPECT_EQ(b, expected.b) << x << "," << y;
                EXPECT_EQ(a, 255) << x << "," << y;
            }
        }
        if (c.warning != nullptr) {
            // Read twice here (the reader, then the texture): one warning each.
            EXPECT_EQ(LinesWith(c.warning) - warningsBefore, 2) << Log();
        }
    }
    // Short palettes are filled silently: no logged line mentions the palette.
    EXPECT_FALSE(LogHas("palette")) << Log();
}

TEST_F(FilesTest, TextureListRegistersTexturesAndGroupsUntilItsEnd)
{
    WriteSolidTga("a.tga", 1, 1, kRed);
    WriteSolidTga("b.tga", 1, 1, kRed);
    WriteSolidTga("c.tga", 1, 1, kRed);
    WriteText("list.txt", "+2\n<0>a.tga\nignored line\n<n>b.tga\n<5>\n" + std::string(40, '<') +
                              "\n+3\n<7>c.tga\n>\n<1>never.tga\n");
    EXPECT_EQ(manager_->LoadTextureList("list.txt"), S_OK);
    ASSERT_NE(manager_->FindTexture("a.tga"), nullptr);
    EXPECT_EQ(manager_->FindTexture("a.tga")->group, 2u);
    EXPECT_EQ(manager_->FindTexture("b.tga")->group, 2u);
    EXPECT_EQ(manager_->FindTexture("c.tga")->group, 3u);
    EXPECT_EQ(manager_->FindTexture("never.tga"), nullptr);
    // The group set by the list stays current after it is loaded.
    EXPECT_EQ(manager_->currentGroup, 3u);
    EXPECT_EQ(manager_->textureCount, 3);
    EXPECT_TRUE(LogHas("Texture list line 5 has no texture name"));
    EXPECT_TRUE(LogHas("Texture list line 6 is longer than 31 characters, skipped"));
    EXPECT_EQ(manager_->LoadTextureList("missing.txt"), E_FAIL);
    // Both a missing file and a null name give E_FAIL.
    EXPECT_EQ(manager_->LoadTextureList(nullptr), E_FAIL);

    // Under DelayLoad the list only registers.
    manager_->DelayLoad = 1;
    WriteText("late.txt", "<0>late.tga");
    WriteSolidTga("late.tga", 1, 1, kRed);
    EXPECT_EQ(manager_->LoadTextureList("late.txt"), S_OK);
    ASSERT_NE(manager_->FindTexture("late.tga"), nullptr);
    // Under DelayLoad the texture is registered but has no pixels yet.
    EXPECT_EQ(manager_->FindTexture("late.tga")->pixels, nullptr);

    char name[32] = "unchanged";
    uint16_t number = 99;
    EXPECT_TRUE(ParseTextureListLine("<12>x.tga", name, &number));
    EXPECT_EQ(number, 12);
    EXPECT_STREQ(name, "x.tga");
    // A non-digit after "<" gives number 0.
    EXPECT_TRUE(ParseTextureListLine("<N3>y.tga", name, &number));
    EXPECT_EQ(number, 0);
    // Without a closing ">" the line is refused and name keeps the previous result.
    EXPECT_FALSE(ParseTextureListLine("<12 x.tga", name, &number));
    EXPECT_STREQ(name, "y.tga");
}

TEST_F(FilesTest, MaterialFileBlocksAndTheirEnd)
{
    WriteSolidTga("a.tga", 1, 1, kRed);
    WriteTexture("k.tga", MakeTga(1, 1, 24, {kMagenta}));
    WriteSolidTga("font.tga", 64, 32, kRed);
    struct Case {
        const char* what;
        const char* text;
        HRESULT result;
        int32_t materials;
    };
    // A file is a run of "MATERIAL { texture words }" blocks up to END. Each block's material
    // survives a later failure, as in the "no END" and end-of-file cases. A block lacking its
    // brace makes no material. Text after END is not read, and stray or unknown words are skipped.
    const Case cases[] = {
        {"one glow material", "MATERIAL { a.tga GLOW } END", S_OK, 1},
        {"no END", "MATERIAL { a.tga GLOW }", E_FAIL, 1},
        {"block without brace", "MATERIAL a.tga GLOW } END", E_FAIL, 0},
        {"end of file inside a block", "MATERIAL { a.tga GLOW", E_FAIL, 1},
        {"comments and other words", "; a comment\nstray MATERIAL { a.tga words CLAMP } END MATERIAL { a.tga }", S_OK,
         1},
        {"missing texture still makes a material", "MATERIAL { none.tga } END", S_OK, 1},
        {"END right at the end of the file", "END", S_OK, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Group 0 deletion clears the previous case, so LiveMaterials counts only this file's
        // materials.
        manager_->DeleteGroup(0);
        char name[24];  // room for any int: a build without optimisation cannot bound n
        std::snprintf(name, sizeof name, "m%d.txt", n++);
        WriteText(name, c.text);
        EXPECT_EQ(manager_->LoadMaterialFile(name), c.result);
        EXPECT_EQ(LiveMaterials(), c.materials);
    }
    manager_->DeleteGroup(0);
    // GROUP 4 applies to the blocks after it. ALPHA_MAT loads its texture with the colour key, and
    // a quoted texture name is accepted. FONT 0 8 is refused.
    WriteText("full.txt", "GROUP 4\nMATERIAL {\n  a.tga\n  CLAMP\n  POINT\n}\nALPHA_MAT { k.tga }\n"
                          "MATERIAL { \"font.tga\" FONT 16 8 }\nMATERIAL { a.tga FONT 0 8 }\nEND\n");
    ASSERT_EQ(manager_->LoadMaterialFile("full.txt"), S_OK);
    MaterialClass* keyed = manager_->FindMaterial("k.tga");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->layers[0]->colourKey, 1);
    EXPECT_EQ(keyed->blendMode, uint32_t{kBlendAlpha});
    EXPECT_EQ(keyed->group, 4u);
    MaterialClass* font = manager_->FindMaterial("font.tga");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontFlag, 1);
    // On the 64 x 32 font image, 64 / 16 = 4 cells per row and 8 / 32 = 0.25 in V.
    EXPECT_EQ(font->cellsPerRow, 4u);
    EXPECT_FLOAT_EQ(font->cellHeightV, 0.25f);
    // FindMaterial returns the newest block on a.tga, the one whose FONT 0 8 was refused.
    MaterialClass* noFont = manager_->FindMaterial("a.tga");
    EXPECT_EQ(noFont->fontFlag, 0);
    // The oldest material on a.tga is the first block.
    MaterialClass* flags = nullptr;
    // The walk runs from newest to oldest, so the last material it reaches is the first block in
    // the file.
    for (NodeClass* node = manager_->FindChildByType(kTypeIdMaterial); node != nullptr;
         node = manager_->FindChildByType(kTypeIdMaterial, node)) {
        flags = static_cast<MaterialClass*>(node);
    }
    ASSERT_NE(flags, nullptr);
    EXPECT_STREQ(flags->layers[0]->fileName, "a.tga");
    EXPECT_EQ(flags->clampFlag, 1);
    EXPECT_EQ(flags->pointFlag, 1);
    EXPECT_EQ(manager_->LoadMaterialFile("missing.txt"), E_FAIL);
}

}  // namespace
}  // namespace materials_test
