// The generated "Graphics.Pak", read back by the Material Manager's own pack reader.
#include <gtest/gtest.h>

#include <cstring>

#include "data_set_files.h"
#include "platform/win32/registry.h"
#include "tests/materials/materials_fixture.h"
#include "tools/font_sheet.h"
#include "tools/texture_set.h"

namespace data_test {
namespace {

class PackTest : public materials_test::MaterialsFixture {
protected:
    void SetUp() override
    {
        // The store is read once a process: without this an earlier test's base directory
        // would be this engine's.
        PlatformResetRegistryForTesting();
        MaterialsFixture::SetUp();
    }

    void CopyFromDataSet(const char* name)
    {
        fs::copy_file(DataSet() / "Data/Graphics/Textures" / name, root_ / "textures" / name,
                      fs::copy_options::overwrite_existing);
    }
};

TEST_F(PackTest, HoldsAReadyMaterialForEveryTextureTheGameFinds)
{
    GiveDevice();
    CopyFromDataSet("Graphics.Pak");
    ASSERT_TRUE(manager_->LoadPak("Graphics.Pak"));
    int count = 0;
    const TextureSpec* specs = TextureSpecs(&count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(specs[i].fileName);
        MaterialClass* material = manager_->FindMaterial(specs[i].fileName);
        if (std::strcmp(specs[i].fileName, "Thornquillery.tga") == 0) {
            EXPECT_EQ(material, nullptr);  // read by the start-up script, not packed
            continue;
        }
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->layers[0], nullptr);
        EXPECT_EQ(material->layers[0]->width, specs[i].width);
        EXPECT_EQ(material->layers[0]->height, specs[i].height);
        EXPECT_TRUE(material->IsReady());
        EXPECT_EQ(material->group, 1u);
        EXPECT_EQ(material->blendMode, 2u);  // every picture is 32-bit: alpha-blended
    }
    EXPECT_TRUE(LogHas("Loading PAK File : Graphics.Pak"));
    EXPECT_EQ(Log().find("WARNING"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

TEST_F(PackTest, FontComesWithItsGridAndWidthsAndNoMarkers)
{
    GiveDevice();
    CopyFromDataSet("Graphics.Pak");
    ASSERT_TRUE(manager_->LoadPak("Graphics.Pak"));
    MaterialClass* font = manager_->FindMaterial("Font.tga");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontFlag, 1);
    EXPECT_EQ(font->cellWidth, (float)kFontCellWidth);
    EXPECT_EQ(font->cellHeight, (float)kFontCellHeight);
    EXPECT_EQ(font->cellsPerRow, (uint32_t)kFontCellsPerRow);
    for (int c = 33; c <= 126; ++c) {
        EXPECT_GT(font->glyphWidths.pixels[c], 0) << "character " << c;
        EXPECT_LT(font->glyphWidths.pixels[c], kFontCellWidth) << "character " << c;
    }
    EXPECT_GT(font->glyphWidths.pixels[' '], 0);
    // The marker pixels were cleared before the pack was written.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    font->layers[0]->GetPixel(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(a, 0);
    font->layers[0]->GetPixel(0, kFontCellHeight - 1, &r, &g, &b, &a);
    EXPECT_EQ(a, 0);
}

TEST_F(PackTest, LoadingThePackKeepsTheStartUpLogo)
{
    // As on the start-up screen: the logo, loaded by the start-up script, is moved into
    // group 2; the pack replaces only its own group.
    GiveDevice();
    CopyFromDataSet("Graphics.Pak");
    CopyFromDataSet("Thornquillery.tga");
    MaterialClass* logo = manager_->CreateMaterial(manager_->LoadTexture("Thornquillery.tga", 0, 0, kPathTextures));
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(logo->layers[0], nullptr);
    logo->group = 2;
    const uint32_t entries = manager_->BeginLoadPak("Graphics.Pak");
    int count = 0;
    TextureSpecs(&count);
    EXPECT_EQ(entries, (uint32_t)(count - 1));
    int steps = 1;
    while (!manager_->LoadPakStep()) {
        ++steps;
    }
    EXPECT_EQ(steps, (int)entries);
    EXPECT_EQ(manager_->FindMaterial("Thornquillery.tga"), logo);
    ASSERT_NE(logo->layers[0], nullptr);
    EXPECT_EQ(logo->layers[0]->width, 512);
    EXPECT_NE(manager_->FindMaterial("Centre.tga"), nullptr);
}

}  // namespace
}  // namespace data_test
