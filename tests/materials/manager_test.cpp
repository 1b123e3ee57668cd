// Lookups, the built-in materials, groups and deletion, delayed loading and the report.
#include "materials_fixture.h"

namespace materials_test {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

using ManagerTest = MaterialsFixture;

TEST_F(ManagerTest, FindMaterialIsByLayerZeroNameNewestFirstInAnyCase)
{
    WriteSolidTga("Player.tga", 2, 2, kWhite);
    // GetMaterial loads the file and makes a material on it. CreateMaterial then makes a second,
    // newer material on the same texture, found here under a different case.
    MaterialClass* older = manager_->GetMaterial("Player.tga", 0, 0, 1);
    ASSERT_NE(older, nullptr);
    MaterialClass* newer = manager_->CreateMaterial(manager_->FindTexture("player.TGA"));
    EXPECT_EQ(manager_->FindMaterial("PLAYER.tga"), newer);
    // A name without its extension does not match.
    EXPECT_EQ(manager_->FindMaterial("Player"), nullptr);
    // Loading again gives the same texture, whatever the flags.
    EXPECT_EQ(manager_->LoadTexture("player.tga", 1, 0, kPathApp), manager_->FindTexture("Player.tga"));
    // GetMaterial takes what exists, adding glow and clamp.
    manager_->ForceClamp = 1;
    MaterialClass* found = manager_->GetMaterial("player.tga", 1, 0, 1);
    EXPECT_EQ(found, newer);
    EXPECT_EQ(found->blendMode, uint32_t{kBlendAdditive});
    EXPECT_EQ(found->clampFlag, 1);
    // Dead children are not found.
    manager_->DeleteMaterial(newer, 0);
    EXPECT_EQ(manager_->FindMaterial("Player.tga"), older);
}

TEST_F(ManagerTest, BuiltInsAreMadeOnceAndHiddenFromSearches)
{
    GiveDevice();
    // The second call builds nothing new: the count of built-in nodes is the same as after one
    // call, and the call returns the existing BLANK.
    manager_->MakeBlank();
    MaterialClass* blank = manager_->MakeBlank();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank, manager_->BLANK);
    ASSERT_NE(manager_->GLOWBLANK, nullptr);
    EXPECT_EQ(CountLive(kTypeIdBuiltInBlank), 4);
    // Built-ins are not found by name through either lookup.
    EXPECT_EQ(manager_->FindMaterial("BLANK"), nullptr);
    EXPECT_EQ(manager_->FindTexture("GLOWBLANK"), nullptr);
    EXPECT_EQ(blank->blendMode, uint32_t{kBlendAlpha});
    EXPECT_EQ(manager_->GLOWBLANK->blendMode, uint32_t{kBlendAdditive});
    TextureClass* blankTexture = blank->layers[0];
    EXPECT_EQ(blankTexture->hasAlpha, 1);
    EXPECT_EQ(manager_->GLOWBLANK->layers[0]->hasAlpha, 0);
    EXPECT_EQ(blankTexture->referenceCount, 10001);
    EXPECT_EQ(blankTexture->group, 0xFFFFFFFFu);
    EXPECT_EQ(blank->group, 0xFFFFFFFFu);
    EXPECT_EQ(blankTexture->width, 8);
    EXPECT_NE(blankTexture->deviceTexture, nullptr);
    // Group deletion leaves them.
    manager_->DeleteGroup(0);
    EXPECT_EQ(CountLive(kTypeIdBuiltInBlank), 4);
    // An ordinary texture already called BLANK does not stop the built-in.
    manager_->CreateSolidTexture(2, 2, "BLANK", 0, 0, 0, 255);
    EXPECT_NE(manager_->MakeBlank(), nullptr);
    EXPECT_EQ(manager_->BLANK->layers[0]->width, 8);
}

TEST_F(ManagerTest, DeleteGroupTakesItsMaterialsAndEveryUnheldTexture)
{
    // The group is taken from currentGroup when each texture and material is created.
    manager_->currentGroup = 2;
    TextureClass* two = manager_->CreateSolidTexture(1, 1, "two", 1, 1, 1, 255);
    manager_->CreateMaterial(two);
    manager_->currentGroup = 3;
    TextureClass* three = manager_->CreateSolidTexture(1, 1, "three", 1, 1, 1, 255);
    manager_->CreateMaterial(three);
    TextureClass* loose = manager_->CreateSolidTexture(1, 1, "loose", 1, 1, 1, 255);
    EXPECT_EQ(manager_->textureCount, 3);
    EXPECT_EQ(manager_->materialCount, 2);

    // Deleting group 2 removes its material and its texture. It also removes any texture that no
    // material holds, so "loose" goes even though it is in group 3.
    manager_->DeleteGroup(2);
    EXPECT_EQ(manager_->FindTexture("two"), nullptr);
    EXPECT_EQ(manager_->FindTexture("loose"), nullptr);  // held by nobody, whatever its group
    EXPECT_EQ(manager_->FindTexture("three"), three);
    EXPECT_NE(manager_->FindMaterial("three"), nullptr);
    EXPECT_EQ(manager_->textureCount, 1);
    EXPECT_EQ(manager_->materialCount, 1);
    (void)loose;

    // MarkGroup flags every material of the group; ClearMarks resets the flags.
    manager_->MarkGroup(3);
    EXPECT_EQ(manager_->FindMaterial("three")->markFlag, 1);
    manager_->ClearMarks();
    EXPECT_EQ(manager_->FindMaterial("three")->markFlag, 0);
    // Group 0 means every group: afterwards nothing but built-ins is left, and both counters
    // return to 0.
    manager_->DeleteGroup(0);
    EXPECT_EQ(LiveMaterials(), 0);
    EXPECT_EQ(LiveTextures(), 0);
    EXPECT_EQ(manager_->textureCount, 0);
    EXPECT_EQ(manager_->materialCount, 0);
}

TEST_F(ManagerTest, SharedTexturesOutliveTheMaterialsThatDeleteWithTextures)
{
    WriteSolidTga("shared.tga", 2, 2, kWhite);
    MaterialClass* first = manager_->GetMaterial("shared.tga", 0, 0, 1);
    MaterialClass* second = manager_->CreateMaterial(manager_->LoadTexture("shared.tga", 0, 1, kPathTextures));
    TextureClass* shared = manager_->FindTexture("shared.tga");
    ASSERT_NE(shared, nullptr);
    // The same texture twice in one material.
    first->SetLayer(1, shared);
    EXPECT_EQ(shared->referenceCount, 3);
    const int32_t textures = manager_->textureCount;

    // Deleting with textures drops both of the first material's references. The texture survives
    // at a count of 1 because the second material still holds it. Checks follow PurgeDead, which
    // removes what deletion left dead.
    manager_->DeleteMaterial(first, 1);
    manager_->PurgeDead();
    EXPECT_EQ(manager_->FindTexture("shared.tga"), shared);  // the second still draws with it
    EXPECT_EQ(second->layers[0], shared);
    EXPECT_EQ(shared->referenceCount, 1);
    EXPECT_EQ(manager_->textureCount, textures);

    manager_->MarkGroup(second->group);
    // Deleting the marked second material releases the last reference, so the shared texture goes
    // too, and the count drops by one.
    manager_->DeleteMarked(1);
    manager_->PurgeDead();
    EXPECT_EQ(manager_->FindTexture("shared.tga"), nullptr);
    EXPECT_EQ(manager_->textureCount, textures - 1);
    EXPECT_EQ(LiveMaterials(), 0);
}

TEST_F(ManagerTest, KilledTexturesLeaveTheLayersThatHeldThem)
{
    TextureClass* t = manager_->CreateSolidTexture(1, 1, "gone", 1, 1, 1, 255);
    MaterialClass* m = manager_->CreateMaterial(t);
    // After the purge, every layer that pointed at the deleted texture is set to null.
    manager_->DeleteTexture(t);
    manager_->PurgeDead();
    EXPECT_EQ(m->layers[0], nullptr);
    manager_->DeleteAllTextures();
    EXPECT_EQ(manager_->textureCount, 0);
}

TEST_F(ManagerTest, DelayedTexturesAreRegisteredThenDecodedOneMaterialAStep)
{
    GiveDevice();
    WriteSolidTga("late1.tga", 2, 2, kWhite);
    WriteTexture("late2.tga", MakeTga(1, 1, 32, {{1, 2, 3, 4}}));
    WriteSolidTga("keyed.tga", 2, 2, kWhite);
    // With DelayLoad set, LoadTexture only registers a texture. A colour-keyed load is still
    // decoded at once and not added to delayedCount.
    manager_->DelayLoad = 1;
    TextureClass* late1 = manager_->LoadTexture("late1.tga", 0, 1, kPathTextures);
    ASSERT_NE(late1, nullptr);
    EXPECT_EQ(late1->pixels, nullptr);
    EXPECT_EQ(manager_->delayedCount, 1u);
    TextureClass* keyed = manager_->LoadTexture("keyed.tga", 1, 1, kPathTextures);
    EXPECT_NE(keyed->pixels, nullptr);  // a colour key decodes at once
    EXPECT_EQ(manager_->delayedCount, 1u);
    MaterialClass* m1 = manager_->CreateMaterial(late1);
    MaterialClass* m2 = manager_->CreateMaterial(manager_->LoadTexture("late2.tga", 0, 1, kPathTextures));
    TextureClass* missing = manager_->LoadTexture("missing.tga", 0, 1, kPathTextures);
    m2->SetLayer(1, missing);

    // Each step handles one material, newest first: here m2. Its 32-bit late2.tga is decoded into
    // a device texture and gives alpha blending. The missing file's texture is killed and its
    // layer cleared. late1, held by m1, waits for the next step.
    EXPECT_FALSE(manager_->LoadDelayedStep());
    EXPECT_EQ(manager_->delayedCount, 0u);
    // Newest material first; its missing texture is killed and leaves the layer.
    EXPECT_NE(m2->layers[0]->deviceTexture, nullptr);
    EXPECT_EQ(m2->blendMode, uint32_t{kBlendAlpha});
    EXPECT_EQ(m2->layers[1], nullptr);
    EXPECT_EQ(manager_->FindTexture("missing.tga"), nullptr);
    EXPECT_EQ(late1->pixels, nullptr);

    // The second step reaches m1, which is given pixels and a device texture; its opaque texture
    // leaves blending at none.
    manager_->LoadDelayedStep();
    EXPECT_NE(late1->pixels, nullptr);
    EXPECT_NE(late1->deviceTexture, nullptr);
    EXPECT_EQ(m1->blendMode, uint32_t{kBlendNone});

    // Decoded textures that lack only their device texture are not read again.
    manager_->ReleaseDeviceTextures();
    DropDevice();
    const uint8_t* pixels = late1->pixels;
    // The file is rewritten at 4 x 4, but the step must reuse the existing pixels, so the pointer
    // and the width of 2 stay unchanged.
    WriteSolidTga("late1.tga", 4, 4, kWhite);
    manager_->LoadDelayedStep();
    EXPECT_EQ(late1->pixels, pixels);
    EXPECT_EQ(late1->width, 2);
}

TEST_F(ManagerTest, GetMaterialForAMissingFileMakesOneLayerlessMaterial)
{
    // A missing file still yields a material, with no layer 0 and additive blending from the glow
    // argument.
    MaterialClass* m = manager_->GetMaterial("nothere.tga", 1, 0, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layers[0], nullptr);
    EXPECT_EQ(m->blendMode, uint32_t{kBlendAdditive});
    // Later calls, under a different case and with glow 0, return the same material, so fifty
    // calls still leave one material and no texture.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(manager_->GetMaterial("NotHere.tga", 0, 0, 1), m);
    }
    EXPECT_EQ(manager_->materialCount, 1);
    EXPECT_EQ(manager_->textureCount, 0);
    EXPECT_EQ(manager_->GetMaterial(nullptr, 0, 0, 1), nullptr);
}

TEST_F(ManagerTest, SolidTexturesAndMaterials)
{
    // An alpha of 254 marks the texture as having alpha. The buffer is 3 x 2 x 4 = 24 bytes.
    TextureClass* t = manager_->CreateSolidTexture(3, 2, "solid", 10, 20, 30, 254);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->hasAlpha, 1);
    EXPECT_EQ(t->depth, 32);
    EXPECT_EQ(t->mipFlag, 1);
    EXPECT_EQ(t->pixelByteSize, 24u);
    // Creation is refused for a name already used (in any case), for a null name and for a
    // negative size. A 0 x 0 texture is accepted.
    EXPECT_EQ(manager_->CreateSolidTexture(3, 2, "SOLID", 0, 0, 0, 255), nullptr);
    EXPECT_EQ(manager_->CreateSolidTexture(3, 2, nullptr, 0, 0, 0, 255), nullptr);
    EXPECT_EQ(manager_->CreateSolidTexture(-3, 2, "negative", 0, 0, 0, 255), nullptr);
    EXPECT_NE(manager_->CreateSolidTexture(0, 0, "empty", 0, 0, 0, 255), nullptr);
    MaterialClass* m = manager_->CreateSolidMaterial(1, 1, "opaque", 1, 1, 1, 255);
    ASSERT_NE(m, nullptr);
    // With an alpha of 255 the material has no blending; stage 0 modulates colour and alpha is
    // disabled.
    EXPECT_EQ(m->blendMode, uint32_t{kBlendNone});
    EXPECT_EQ(m->material.Diffuse.r, 1.0f);
    EXPECT_EQ(m->material.Ambient.a, 1.0f);
    EXPECT_EQ(m->stages[0].colourOp, uint32_t{D3DTOP_MODULATE});
    EXPECT_EQ(m->stages[0].alphaOp, uint32_t{D3DTOP_DISABLE});
    EXPECT_EQ(manager_->CreateSolidMaterial(1, 1, "opaque", 1, 1, 1, 255), nullptr);
}

TEST_F(ManagerTest, TextureReportListsEveryTextureButTheBuiltIns)
{
    // MakeBlank's textures must not appear in the report, whose count stays at the two ordinary
    // textures.
    manager_->MakeBlank();
    manager_->CreateSolidTexture(1, 1, "first.tga", 0, 0, 0, 255);
    manager_->CreateSolidTexture(1, 1, "second.tga", 0, 0, 0, 255);
    manager_->ListTextures();
    std::vector<std::string> lines = LogLines();
    // Trailing spaces are trimmed so that lines can be compared exactly; the one space after each
    // dashed line is checked on the raw log instead.
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
    }
    const std::vector<std::string> expected = {
        "",
        "----------------- Texture Report -----------------",
        "",
        "Texture - second.tga",
        "Texture - first.tga",
        "----------------- ------------- -----------------",
        "",
        "Texture Count : 2",
        "",
        "----------------- ------------- -----------------",
    };
    // The dashed lines end with one space.
    EXPECT_NE(Log().find("----------------- Texture Report ----------------- \n"), std::string::npos);
    EXPECT_NE(Log().find("----------------- ------------- ----------------- \n"), std::string::npos);
    // The report starts one line before its title, with a blank line, so the title must be at
    // least the second line and be followed by the rest of the expected lines.
    auto start = std::find(lines.begin(), lines.end(), expected[1]);
    ASSERT_NE(start, lines.end()) << Log();
    ASSERT_GE(start - lines.begin(), 1);
    ASSERT_GE(lines.end() - start, static_cast<long>(expected.size()) - 1);
    const std::vector<std::string> report(start - 1, start - 1 + static_cast<long>(expected.size()));
    EXPECT_EQ(report, expected);
}

TEST_F(ManagerTest, NamesOutsideTheDataTreeAreRefused)
{
    fs::create_directories(root_ / "outside");
    WriteSolidTga("outside/secret.tga", 1, 1, kWhite);
    // The names cover: a ".." component, an absolute path, ".." written with backslashes, and a
    // drive letter. Every loader and pack call refuses each one, and two of the refusals are
    // checked in the log.
    const char* names[] = {"../outside/secret.tga", "/etc/passwd", "sub\\..\\..\\outside\\secret.tga",
                           "C:\\secret.tga"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager_->LoadTexture(name, 0, 1, kPathTextures), nullptr);
        EXPECT_EQ(manager_->LoadBMPTexture(name, 0), nullptr);
        EXPECT_FALSE(manager_->LoadPak(name));
        EXPECT_FALSE(manager_->SavePak(name, 0));
        EXPECT_EQ(manager_->BeginLoadPak(name), 0u);
    }
    EXPECT_EQ(manager_->textureCount, 0);
    EXPECT_TRUE(LogHas("Texture file outside the data tree refused : ../outside/secret.tga"));
    EXPECT_TRUE(LogHas("Pack file outside the data tree refused : /etc/passwd"));
    // A name with dots that is no ".." component is fine.
    WriteSolidTga("a..b.tga", 1, 1, kWhite);
    EXPECT_NE(manager_->LoadTexture("a..b.tga", 0, 1, kPathTextures), nullptr);
}

TEST_F(ManagerTest, LongNamesAreKeptShortAndFoundAgain)
{
    // A 44-character name (40 x's plus ".tga") is cut to its first 31 characters, all x's. The
    // file is looked up under the cut name, and loading the long name again finds the same
    // texture.
    const std::string longName = std::string(40, 'x') + ".tga";
    const std::string kept = longName.substr(0, 31);
    WriteSolidTga(kept, 1, 1, kWhite);
    TextureClass* t = manager_->LoadTexture(longName.c_str(), 0, 1, kPathTextures);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->fileName), kept);
    EXPECT_EQ(manager_->LoadTexture(longName.c_str(), 0, 1, kPathTextures), t);
    EXPECT_EQ(manager_->textureCount, 1);
}

}  // namespace
}  // namespace materials_test
