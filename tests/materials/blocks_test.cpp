// The "Materials" and "Mat" script blocks, run through the Script Manager.
#include "materials_fixture.h"

namespace materials_test {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

// Fixture that runs Materials-block statements through the engine's script runner. Each call
// writes a fresh script file, so one test can run several blocks in turn while manager state
// persists between them.
class BlocksTest : public MaterialsFixture {
protected:
    // Returns whatever RunScriptFile reports. The statements are pasted verbatim between the
    // braces, so callers supply their own indentation and line ends.
    bool Run(const std::string& materialsStatements)
    {
        // A script file, so that line ends separate the statements; each run has a name of
        // its own, since a compiled copy of a script is preferred to its text.
        const std::string name = "blocks" + std::to_string(runs_++) + ".dat";
        WriteText(name, "Graphics {\n    Materials {\n" + materialsStatements + "\n    }\n}\n");
        return engine_->RunScriptFile(name.c_str());
    }

    // Counts calls to Run so that the file names differ: the first call writes blocks0.dat, the
    // second blocks1.dat.
    int runs_ = 0;
};

// Tex fills layer 0 and AlphaTex fills layer 1. The remaining words set the clamp, point and mip
// flags and the group. Because b.tga is loaded with its colour key, the material blends by alpha
// even though both images are 24-bit or solid.
TEST_F(BlocksTest, MatDefinesLayersBlendAndFlags)
{
    // A device is needed because the test reads the level count of layer 0's device texture.
    GiveDevice();
    WriteSolidTga("a.tga", 2, 2, kWhite);
    WriteTexture("b.tga", MakeTga(2, 1, 24, {{255, 0, 255, 255}, {1, 2, 3, 255}}));
    ASSERT_TRUE(Run("        Mat {\n"
                    "            Tex \"a.tga\"\n"
                    "            AlphaTex \"b.tga\"\n"
                    "            Clamp\n"
                    "            Point\n"
                    "            Group 4\n"
                    "            NoMip\n"
                    "        }"));
    // FindMaterial matches on the file name of layer 0, so the defined material is found as
    // "a.tga".
    MaterialClass* m = manager_->FindMaterial("a.tga");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->layers[1], nullptr);
    EXPECT_STREQ(m->layers[1]->fileName, "b.tga");
    EXPECT_EQ(m->layers[1]->colourKey, 1);
    // Stage 0 modulates the texture with the diffuse colour, and stage 1 modulates the result so
    // far with layer 1, alpha included.
    EXPECT_EQ(m->stages[0].colourOp, uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(m->stages[0].colourArg2, uint32_t{D3DTA_DIFFUSE});
    EXPECT_EQ(m->stages[1].colourOp, uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(m->stages[1].colourArg2, uint32_t{D3DTA_CURRENT});
    EXPECT_EQ(m->stages[1].alphaOp, uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(m->blendMode, uint32_t{kBlendAlpha});  // b.tga was keyed
    EXPECT_EQ(m->clampFlag, 1);
    EXPECT_EQ(m->pointFlag, 1);
    EXPECT_EQ(m->group, 4u);
    // Textures of these statements get the DoMips flag as their mip flag: one level.
    EXPECT_EQ(m->layers[0]->mipFlag, 0);
    // The single level shows that mip flag 0 reached the device texture.
    EXPECT_EQ(m->layers[0]->deviceTexture->GetLevelCount(), 1u);
    EXPECT_TRUE(LogHas("Tex      : a.tga"));
    EXPECT_TRUE(LogHas("AlphaTex : b.tga"));
}

// Each case is a separate Mat block with a single statement set. A 32-bit texture alone gives
// alpha blending, Glow overrides it with additive, and "Glow Alpha" ends on alpha because the
// later word wins. An empty block stays at none.
TEST_F(BlocksTest, BlendWordsAndThirtyTwoBitTextures)
{
    WriteTexture("alpha32.tga", MakeTga(1, 1, 32, {{9, 9, 9, 9}}));
    struct Case {
        const char* statements;
        uint32_t blend;
    };
    const Case cases[] = {
        {"Tex \"alpha32.tga\"", kBlendAlpha}, {"Tex \"alpha32.tga\" Glow", kBlendAdditive},
        {"Subtract", kBlendSubtractive},      {"Invert", kBlendInvert},
        {"Glow Alpha", kBlendAlpha},          {"", kBlendNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        // Clears the previous case's materials so that the checks below see only this case's
        // block.
        manager_->DeleteGroup(0);
        ASSERT_TRUE(Run(std::string("        Mat {\n            ") + c.statements + "\n        }"));
        // definingMaterial is set even for blocks with no Tex statement, such as the Subtract and
        // Invert cases.
        ASSERT_NE(manager_->definingMaterial, nullptr);
        EXPECT_EQ(manager_->definingMaterial->blendMode, c.blend);
    }
}

TEST_F(BlocksTest, TheMaterialBeingDefinedIsNotTakenForApplied)
{
    GiveDevice();
    WriteSolidTga("a.tga", 2, 2, kWhite);
    MaterialClass* before = manager_->CreateSolidMaterial(1, 1, "before", 1, 1, 1, 255);
    // Applying makes "before" the current material, so the script's effect on currentMaterial can
    // be checked.
    before->Apply();
    ASSERT_TRUE(Run("        Mat {\n            Tex \"a.tga\"\n        }"));
    MaterialClass* defined = manager_->FindMaterial("a.tga");
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(manager_->definingMaterial, defined);
    // Defining a material through the script leaves the applied material alone. Only an explicit
    // Apply, as below, binds its texture to stage 0.
    EXPECT_EQ(manager_->currentMaterial, before);
    defined->Apply();
    EXPECT_EQ(BoundTexture(0), defined->layers[0]->deviceTexture);
}

// The blocks are: a 256 x 256 texture with a 16 x 16 grid, a block with no texture and an 8 x 8
// grid, and a second use of the same texture with a zero-width cell, which is refused.
TEST_F(BlocksTest, FontGridOnTheLayerZeroImage)
{
    WriteSolidTga("font256.tga", 256, 256, kWhite);
    ASSERT_TRUE(Run("        Mat {\n            Tex \"font256.tga\"\n            Font 16 16\n        }\n"
                    "        Mat {\n            Font 8 8\n        }\n"
                    "        Mat {\n            Tex \"font256.tga\"\n            Font 0 16\n        }"));
    MaterialClass* font = manager_->FindMaterial("font256.tga");
    ASSERT_NE(font, nullptr);
    // The newest on that texture is the refused grid; the oldest is the font.
    EXPECT_EQ(font->fontFlag, 0);
    // The manager's children are searched newest first, so its last child is the first Mat block.
    MaterialClass* first = static_cast<MaterialClass*>(manager_->LastChild());
    ASSERT_EQ(first->typeId, kTypeIdMaterial);
    EXPECT_EQ(first->fontFlag, 1);
    // 256 / 16 = 16 cells per row, and 16 / 256 = 0.0625 of the texture in U and V.
    EXPECT_EQ(first->cellsPerRow, 16u);
    EXPECT_FLOAT_EQ(first->cellWidthU, 0.0625f);
    EXPECT_FLOAT_EQ(first->cellHeightV, 0.0625f);
    // Searching by type after the newest font256 material reaches the next older one: the
    // textureless second block.
    MaterialClass* bare = static_cast<MaterialClass*>(manager_->FindChildByType(kTypeIdMaterial, font));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->fontFlag, 0);
    // Without a texture the grid is not enabled, but the raw cell width of 8 is still stored.
    EXPECT_EQ(bare->cellWidth, 8.0f);
}

TEST_F(BlocksTest, MaterialsStatementsSetTheManagersOptions)
{
    // Statements outside a Mat block set manager-wide options. The Mat that follows picks up the
    // current group, 6, and the clamp forced by ForceClamp.
    ASSERT_TRUE(Run("        Group 6\n        DoMips 1\n        ForceClamp 1\n        DelayLoad 1\n"
                    "        MakeBlank\n        Mat {\n        }"));
    EXPECT_EQ(manager_->currentGroup, 6u);
    EXPECT_EQ(manager_->DoMips, 1);
    EXPECT_EQ(manager_->ForceClamp, 1);
    EXPECT_EQ(manager_->DelayLoad, 1);
    EXPECT_NE(manager_->BLANK, nullptr);
    ASSERT_NE(manager_->definingMaterial, nullptr);
    EXPECT_EQ(manager_->definingMaterial->clampFlag, 1);
    EXPECT_EQ(manager_->definingMaterial->group, 6u);
    // Options persist across runs until a later script turns them off.
    ASSERT_TRUE(Run("        DoMips 0\n        ForceClamp 0"));
    EXPECT_EQ(manager_->DoMips, 0);
    EXPECT_EQ(manager_->ForceClamp, 0);
}

TEST_F(BlocksTest, SaveAndLoadPacksAndListTextures)
{
    GiveDevice();
    WriteSolidTga("a.tga", 2, 2, kWhite);
    WriteSolidTga("b.tga", 2, 2, kWhite);
    // SavePak writes the pack under the textures directory. After the group is deleted, LoadPak
    // restores both materials, and ListTextures reports them.
    ASSERT_TRUE(Run("        Mat {\n            Tex \"a.tga\"\n        }\n"
                    "        Mat {\n            Tex \"b.tga\"\n        }\n"
                    "        SavePak \"Script.Pak\" 0"));
    EXPECT_TRUE(fs::exists(root_ / "textures" / "Script.Pak"));
    manager_->DeleteGroup(0);
    ASSERT_TRUE(Run("        LoadPak \"Script.Pak\"\n        ListTextures"));
    EXPECT_NE(manager_->FindMaterial("a.tga"), nullptr);
    EXPECT_NE(manager_->FindMaterial("b.tga"), nullptr);
    EXPECT_TRUE(LogHas("Texture Count : 2"));
}

// Nine Tex statements plus one for a missing file: only eight layers exist, so t8.tga is loaded
// but held by no layer. The missing file does not make the script fail.
TEST_F(BlocksTest, NineTexturesFillEightLayers)
{
    std::string statements = "        Mat {\n";
    for (int i = 0; i < 9; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "t%d.tga", i);
        WriteSolidTga(name, 1, 1, kWhite);
        statements += std::string("            Tex \"") + name + "\"\n";
    }
    statements += "            Tex \"missing.tga\"\n        }";
    ASSERT_TRUE(Run(statements));
    MaterialClass* m = manager_->definingMaterial;
    ASSERT_NE(m, nullptr);
    // The first eight layers are filled in order, t0 to t7.
    EXPECT_EQ(m->LeadingLayerCount(), 8);
    EXPECT_STREQ(m->layers[7]->fileName, "t7.tga");
    EXPECT_NE(manager_->FindTexture("t8.tga"), nullptr);  // loaded, in no layer
    EXPECT_EQ(manager_->FindTexture("t8.tga")->referenceCount, 0);
}

}  // namespace
}  // namespace materials_test
