// The generated textures: every file the game finds by name, at its size, with real alpha
// edges where the game lays them over other things.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "data_set_files.h"
#include "tools/font_sheet.h"
#include "tools/texture_set.h"

namespace data_test {
namespace {

struct AlphaCounts {
    size_t clear = 0;    // alpha 0
    size_t partial = 0;  // 0 < alpha < 255
    size_t solid = 0;    // alpha 255
};

AlphaCounts CountAlpha(const TgaImage& image)
{
    AlphaCounts counts;
    for (size_t i = 3; i < image.pixels.size(); i += 4) {
        const uint8_t a = image.pixels[i];
        (a == 0 ? counts.clear : a == 255 ? counts.solid : counts.partial) += 1;
    }
    return counts;
}

TEST(Textures, EveryNameTheGameLooksUpExistsAtItsSize)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // The sizes the game's drawing implies; the rest are free but must be square.
    const Case fixed[] = {
        {"Centre.tga", 128, 128},        {"Controls.tga", 512, 512},      {"LargeLogo.TGA", 1024, 512},
        {"Thornquillery.tga", 512, 512}, {"Background1.tga", 1024, 1024}, {"Background6.tga", 1024, 1024},
    };
    for (const Case& c : fixed) {
        SCOPED_TRACE(c.name);
        TgaImage image;
        ASSERT_TRUE(ReadTga(TextureSources() / c.name, &image));
        EXPECT_EQ(image.imageType, 2);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
    int count = 0;
    const TextureSpec* specs = TextureSpecs(&count);
    for (int i = 0; i < count; ++i) {
        const char* name = specs[i].fileName;
        SCOPED_TRACE(name);
        TgaImage image;
        ASSERT_TRUE(ReadTga(TextureSources() / name, &image));
        EXPECT_EQ(image.width, specs[i].width);
        EXPECT_EQ(image.height, specs[i].height);
        const bool logo = std::strcmp(name, "SmallLogo.tga") == 0 || std::strcmp(name, "LargeLogo.TGA") == 0;
        if (!logo) {
            EXPECT_EQ(image.width, image.height);
        }
    }
    // The start-up logo is read on its own, beside the pack.
    EXPECT_TRUE(fs::exists(DataSet() / "Data/Graphics/Textures/Thornquillery.tga"));
}

// The pack script names its textures by hand: every texture of the set, in the set's order,
// but the start-up logo, which is read beside the pack.
TEST(Textures, ThePackScriptListsTheSetButTheStartUpLogo)
{
    std::ifstream in(QUORVEX_PACK_SCRIPT);
    ASSERT_TRUE(in.good()) << QUORVEX_PACK_SCRIPT;
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> packed;
    const std::string key = "Tex \"";
    for (size_t at = script.find(key); at != std::string::npos; at = script.find(key, at)) {
        at += key.size();
        const size_t end = script.find('"', at);
        ASSERT_NE(end, std::string::npos);
        packed.push_back(script.substr(at, end - at));
    }
    std::vector<std::string> expected;
    int count = 0;
    const TextureSpec* specs = TextureSpecs(&count);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(specs[i].fileName, "Thornquillery.tga") != 0) {
            expected.push_back(specs[i].fileName);
        }
    }
    EXPECT_EQ(packed, expected);
}

TEST(Textures, SpritesHaveSoftEdgesAndBackgroundsAreOpaque)
{
    int count = 0;
    const TextureSpec* specs = TextureSpecs(&count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(specs[i].fileName);
        TgaImage image;
        ASSERT_TRUE(ReadTga(TextureSources() / specs[i].fileName, &image));
        const AlphaCounts alpha = CountAlpha(image);
        if (std::strncmp(specs[i].fileName, "Background", 10) == 0) {
            EXPECT_EQ(alpha.clear + alpha.partial, 0u);
            continue;
        }
        // Anti-aliased: a visible shape with a band of partly covered pixels round it.
        EXPECT_GT(alpha.partial, (size_t)image.width) << "no soft edge";
        if (std::strcmp(specs[i].fileName, "Surface1.TGA") != 0) {
            EXPECT_GT(alpha.clear, 0u) << "no transparent surround";
        }
    }
}

TEST(Textures, PicturesAreNotFlat)
{
    // Each background differs from the others, and none is a single colour.
    std::set<std::string> seen;
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "Background" + std::to_string(n) + ".tga";
        SCOPED_TRACE(name);
        TgaImage image;
        ASSERT_TRUE(ReadTga(TextureSources() / name, &image));
        int low = 255, high = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4 * 97) {
            low = std::min<int>(low, image.pixels[i + 1]);
            high = std::max<int>(high, image.pixels[i + 1]);
        }
        EXPECT_GT(high - low, 24);
        // Light enough for the game's dark text over it.
        EXPECT_GT(low, 90);
        EXPECT_TRUE(seen.insert(std::string(image.pixels.begin(), image.pixels.begin() + 4096)).second);
    }
}

TEST(Textures, HelpPanelIsStoredHalfTurned)
{
    // The game draws it turned by half a turn, so the keys that show along the panel's bottom
    // on screen lie along the top of the stored picture: dark key labels near the top only.
    TgaImage image;
    ASSERT_TRUE(ReadTga(TextureSources() / "Controls.tga", &image));
    auto darkPixels = [&](int y0, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 16; x < image.width - 16; ++x) {
                const uint8_t* p = image.At(x, y);
                dark += (p[3] > 200 && p[2] < 100) ? 1 : 0;
            }
        }
        return dark;
    };
    EXPECT_GT(darkPixels(20, 120), 200);
    EXPECT_EQ(darkPixels(392, 492), 0);
}

// The glyph widths as the material's font set-up reads them: pure red pixels along each
// cell's bottom row, once the top-left pixel says that markers exist.
TEST(Textures, FontCarriesAWidthForEveryPrintableCharacter)
{
    TgaImage image;
    ASSERT_TRUE(ReadTga(TextureSources() / "Font.tga", &image));
    ASSERT_EQ(image.width, kFontSheetSize);
    auto isRed = [](const uint8_t* p) {
        return p[2] == 255 && p[1] == 0 && p[0] == 0;
    };
    ASSERT_TRUE(isRed(image.At(0, 0)));

    int widths[128] = {};
    for (int c = kFontFirstChar; c <= kFontLastChar; ++c) {
        const int index = c - kFontFirstChar;
        const int left = (index % kFontCellsPerRow) * kFontCellWidth;
        const int top = (index / kFontCellsPerRow) * kFontCellHeight;
        const int markerY = top + kFontCellHeight - 1;
        for (int px = 0; px < kFontCellWidth; ++px) {
            widths[c] += isRed(image.At(left + px, markerY)) ? 1 : 0;
        }
        // No ink outside the glyph's width: the text quads would cut it off.
        for (int y = top; y < markerY; ++y) {
            for (int px = widths[c]; px < kFontCellWidth; ++px) {
                if (y == 0 && left + px == 0) {
                    continue;
                }
                ASSERT_LT(image.At(left + px, y)[3], 8) << "character " << c << " spills at " << px << "," << y;
            }
        }
    }
    for (int c = 32; c <= 126; ++c) {
        EXPECT_GT(widths[c], 0) << "character " << c;
        EXPECT_LT(widths[c], 128) << "character " << c;  // widths are read as signed bytes
    }
    EXPECT_GT(widths['W'], widths['i']);
    EXPECT_GT(widths['m'], widths['l']);
    // Large enough to stay sharp at the game's biggest text, size 30.
    EXPECT_GE(kFontCellHeight, 30);
}

}  // namespace
}  // namespace data_test
