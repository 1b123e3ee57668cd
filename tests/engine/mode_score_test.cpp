/*
 * Tests display-mode scoring and the helpers it relies on. BaseModeScore turns device caps and
 * device type into a number, and FailedCriteria counts how many requested GraphicsConfig criteria
 * a ModeFacts fails. FormatBits and FormatName describe D3D formats, and the encode/decode pair
 * round-trips a GraphicsConfig through its fixed-size byte record. The helpers at the top build
 * one caps set, one search and modes that meet the capability criteria, so each case changes a
 * single field and its expected count names the criteria that field breaks.
 */
#include "engine/mode_score.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/display_formats.h"

namespace {

// Zeroes the whole struct first so every caps field not set here reads as zero, and the scores
// below depend only on these values.
D3DCAPS8 RecommendedCaps()
{
    D3DCAPS8 caps;
    std::memset(&caps, 0, sizeof caps);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA;
    caps.ShadeCaps = D3DPSHADECAPS_SPECULARGOURAUDRGB;
    caps.MaxActiveLights = 8;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxTextureWidth = 2048;
    caps.MaxTextureHeight = 2048;
    caps.MaxPrimitiveCount = 0x100000;
    caps.MaxTextureRepeat = 8192;
    return caps;
}

// A search for a size, 32-bit colour, 16-bit depth and exactly 60 Hz, with the flags value used as
// it stands; a width or height of -1 is the "no size asked" case below.
GraphicsConfig DefaultSearch(int width, int height)
{
    GraphicsConfig s{};
    s.flags = 0x68F;
    s.width = width;
    s.height = height;
    s.colourBits = 32;
    s.depthBits = 16;
    s.minRefresh = 60;
    s.maxRefresh = 60;
    return s;
}

// The fields are width, height, refresh, colour format, depth format, windowed support, then
// texture and shade caps; the caps match RecommendedCaps so those criteria pass.
ModeFacts Mode(int w, int h, int hz, D3DFORMAT format, D3DFORMAT depth)
{
    return ModeFacts{w, h, hz, format, depth, true, D3DPTEXTURECAPS_ALPHA, D3DPSHADECAPS_SPECULARGOURAUDRGB};
}

TEST(ModeScore, BaseScoreFromCapsAndDeviceType)
{
    const D3DCAPS8 caps = RecommendedCaps();
    // Only the device type and the last argument change between lines. REF scores 2 below HAL and
    // SW 5 below, and passing 5 lowers the HAL score by exactly 5, from 233.608 to 228.608.
    EXPECT_NEAR(BaseModeScore(caps, D3DDEVTYPE_HAL, 0.0f), 233.608f, 1e-3f);
    EXPECT_NEAR(BaseModeScore(caps, D3DDEVTYPE_REF, 0.0f), 231.608f, 1e-3f);
    EXPECT_NEAR(BaseModeScore(caps, D3DDEVTYPE_SW, 0.0f), 228.608f, 1e-3f);
    EXPECT_NEAR(BaseModeScore(caps, D3DDEVTYPE_HAL, 5.0f), 228.608f, 1e-3f);
}

TEST(ModeScore, DefaultSearchCriteria)
{
    struct Case {
        const char* what;
        GraphicsConfig search;
        ModeFacts mode;
        int failed;
    };
    ModeFacts noWindow = Mode(1024, 768, 60, D3DFMT_X8R8G8B8, D3DFMT_D16);
    noWindow.canRenderWindowed = false;
    // Each case changes one thing against DefaultSearch(1024, 768), so the expected count is the
    // number of criteria that field breaks; the -1 size fails both width and height, giving 2.
    const Case cases[] = {
        {"no size asked: width and height both fail", DefaultSearch(-1, -1),
         Mode(1024, 768, 60, D3DFMT_X8R8G8B8, D3DFMT_D16), 2},
        {"exact match", DefaultSearch(1024, 768), Mode(1024, 768, 60, D3DFMT_X8R8G8B8, D3DFMT_D16), 0},
        {"adapter-default refresh is never penalised", DefaultSearch(1024, 768),
         Mode(1024, 768, 0, D3DFMT_X8R8G8B8, D3DFMT_D16), 0},
        {"75 Hz is above the maximum", DefaultSearch(1024, 768), Mode(1024, 768, 75, D3DFMT_X8R8G8B8, D3DFMT_D16), 1},
        {"50 Hz is below the minimum", DefaultSearch(1024, 768), Mode(1024, 768, 50, D3DFMT_X8R8G8B8, D3DFMT_D16), 1},
        {"16-bit colour", DefaultSearch(1024, 768), Mode(1024, 768, 60, D3DFMT_R5G6B5, D3DFMT_D16), 1},
        {"R8G8B8 counts as 32 bits", DefaultSearch(1024, 768), Mode(1024, 768, 60, D3DFMT_R8G8B8, D3DFMT_D16), 0},
        {"24-bit depth", DefaultSearch(1024, 768), Mode(1024, 768, 60, D3DFMT_X8R8G8B8, D3DFMT_D24S8), 1},
        {"no windowed rendering", DefaultSearch(1024, 768), noWindow, 1},
        {"wrong width only", DefaultSearch(800, 768), Mode(1024, 768, 60, D3DFMT_X8R8G8B8, D3DFMT_D16), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailedCriteria(c.search, c.mode), c.failed) << c.what;
    }
}

TEST(ModeScore, OptionalCriteria)
{
    // An empty config with one flag set shows that only flagged criteria are checked: width 0 and
    // refresh 0 cause no failures here.
    GraphicsConfig s{};
    ModeFacts m = Mode(640, 480, 60, D3DFMT_X8R8G8B8, D3DFMT_D24S8);

    s.flags = kConfigAlphaBlend;
    EXPECT_EQ(FailedCriteria(s, m), 1);
    m.format = D3DFMT_A8R8G8B8;
    EXPECT_EQ(FailedCriteria(s, m), 0);

    s.flags = kConfigAlphaTexture | kConfigSpecular;
    m.textureCaps = 0;
    m.shadeCaps = 0;
    // Each flagged capability that is missing counts once, so clearing both caps gives 2.
    EXPECT_EQ(FailedCriteria(s, m), 2);

    s.flags = kConfigStencilBits;
    struct StencilCase {
        uint32_t wanted;
        D3DFORMAT depth;
        int failed;
    };
    // Wanted 0 needs a depth format without stencil bits, and 1, 4 and 8 each need the matching
    // stencil size; an unlisted count such as 3 passes with any depth format.
    const StencilCase stencil[] =
        {
            {0, D3DFMT_D16, 0},   {0, D3DFMT_D24X8, 0}, {0, D3DFMT_D24S8, 1},
            {1, D3DFMT_D15S1, 0}, {1, D3DFMT_D16, 1},   {4, D3DFMT_D24X4S4, 0},
            {8, D3DFMT_D24S8, 0}, {8, D3DFMT_D24X8, 1}, {3, D3DFMT_D16, 0},  // other wanted values never fail
        };
    for (const StencilCase& c : stencil) {
        s.stencilBits = c.wanted;
        m.depthFormat = c.depth;
        EXPECT_EQ(FailedCriteria(s, m), c.failed) << c.wanted << " " << c.depth;
    }

    // Colour or depth bits below 16 always fail.
    s = GraphicsConfig{};
    s.flags = kConfigColourBits | kConfigDepthBits;
    s.colourBits = 8;
    s.depthBits = 0;
    m = Mode(640, 480, 60, D3DFMT_X8R8G8B8, D3DFMT_D16);
    // Both requested sizes fall below 16, so each criterion fails even with ordinary X8R8G8B8 and
    // D16 formats.
    EXPECT_EQ(FailedCriteria(s, m), 2);
}

TEST(DisplayFormats, BitsAndPaddedNames)
{
    EXPECT_EQ(FormatBits(D3DFMT_R5G6B5), 16u);
    EXPECT_EQ(FormatBits(D3DFMT_D15S1), 16u);
    EXPECT_EQ(FormatBits(D3DFMT_R8G8B8), 32u);
    EXPECT_EQ(FormatBits(D3DFMT_D24X4S4), 32u);
    // R8G8B8 and D24X4S4 both report 32 bits, and a format the table does not know, such as P8,
    // reports 0.
    EXPECT_EQ(FormatBits(D3DFMT_P8), 0u);

    // Names are padded with spaces to kFormatNameWidth characters, so the buffer needs one more
    // byte for the terminator; D3DFMT_D16_LOCKABLE leaves a single trailing space.
    char name[kFormatNameWidth + 1];
    FormatName(D3DFMT_R5G6B5, name);
    EXPECT_STREQ(name, "D3DFMT_R5G6B5       ");
    FormatName(D3DFMT_D16_LOCKABLE, name);
    EXPECT_STREQ(name, "D3DFMT_D16_LOCKABLE ");

    std::strcpy(name, "kept");
    // For an unknown format FormatName leaves the buffer untouched, while FormatNameOr writes a
    // padded UNKNOWN instead.
    FormatName(D3DFMT_P8, name);
    EXPECT_STREQ(name, "kept");
    FormatNameOr(D3DFMT_P8, name);
    EXPECT_STREQ(name, "UNKNOWN             ");
    FormatNameOr(D3DFMT_D16, name);
    EXPECT_STREQ(name, "D3DFMT_D16          ");
}

TEST(GraphicsConfigRecord, DefaultFileBytes)
{
    GraphicsConfig c = DefaultSearch(-1, -1);
    // Data1 to Data3 are chosen so their little-endian bytes run 1 to 8 and continue into Data4's
    // 9 to 16, so the last row of the record reads 1 to 16 in order.
    c.adapterGuid = GUID{0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
    uint8_t bytes[kGraphicsConfigSize];
    EncodeGraphicsConfig(c, bytes);
    // The record is compared byte for byte; multi-byte fields are stored little-endian, so 0x68F
    // appears as 0x8F, 0x06 and the -1 width and height appear as runs of 0xFF.
    const uint8_t expected[kGraphicsConfigSize] = {
        0x8F, 0x06, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0,  0,  0,
        0x10, 0,    0, 0, 0,    0,    0,    0,    0x3C, 0,    0,    0,    0x3C, 0,  0,  0,
        1,    2,    3, 4, 5,    6,    7,    8,    9,    10,   11,   12,   13,   14, 15, 16,
    };
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    GraphicsConfig back{};
    DecodeGraphicsConfig(bytes, &back);
    EXPECT_EQ(back.flags, 0x68Fu);
    EXPECT_EQ(back.width, -1);
    EXPECT_EQ(back.maxRefresh, 60u);
    EXPECT_TRUE(SameGuid(back.adapterGuid, c.adapterGuid));
    // Changing only the final Data4 byte must break equality, so SameGuid compares the whole GUID.
    back.adapterGuid.Data4[7] = 0;
    EXPECT_FALSE(SameGuid(back.adapterGuid, c.adapterGuid));
}

}  // namespace
