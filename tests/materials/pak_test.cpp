// Texture packs: written and read back, loaded step by step, and damaged packs.
#include <array>
#include <cstring>

#include "archive/gfs.h"
#include "materials_fixture.h"

namespace materials_test {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

// A texture record's 32-character name field.
std::array<char, 32> Name(const char* text)
{
    // The field starts zeroed and at most 31 characters are copied, so byte 31 stays 0 and longer
    // names are cut.
    std::array<char, 32> field{};
    std::strncpy(field.data(), text, field.size() - 1);
    return field;
}

class PakTest : public MaterialsFixture {
protected:
    void SetUp() override
    {
        MaterialsFixture::SetUp();
        GiveDevice();
    }

    // A pack file of the given count and group holding the given entry images.
    void WritePack(const std::string& name, int32_t count, uint32_t group,
                   const std::vector<std::vector<uint8_t>>& entries)
    {
        // Pack layout: count as int32 and group as uint32 in host byte order, then each entry as a
        // 4-byte length followed by its bytes. The count is written as given, so it can disagree
        // with the entries that follow.
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &group, 4);
        for (const std::vector<uint8_t>& entry : entries) {
            const uint32_t length = static_cast<uint32_t>(entry.size());
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&length),
                         reinterpret_cast<const uint8_t*>(&length) + 4);
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        WriteTexture(name, bytes);
    }

    // One entry archive written field by field, so a test can put in what it likes.
    template <typename Fill>
    static std::vector<uint8_t> Entry(Fill fill)
    {
        // Builds the archive in memory in save mode. The header identifier before fill and "PAK
        // NODE" after it frame the record, and the block is copied up to FileSize before Destroy
        // frees it.
        EXPECT_EQ(GFS::Prepare(GFS::kModeSave, false, false, true), 1);
        GFS::SerialIdent(kPakNodeHeader, 0.0f);
        fill();
        GFS::SerialIdent("PAK NODE", 0.0f);
        EXPECT_EQ(GFS::Process(), 1);
        const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
        std::vector<uint8_t> bytes(block, block + GFS::FileSize());
        GFS::Destroy(true);
        return bytes;
    }

    template <typename T>
    static void Put(T value)
    {
        // Serializes the value's raw bytes in host order; the template argument fixes the field's
        // exact width.
        GFS::Serialize(&value, sizeof value, 0.0f);
    }

    // A material record up to its layer count, with the given font fields.
    static void MaterialHead(int32_t layerCount, uint8_t font = 0, uint32_t cellsPerRow = 0)
    {
        // Fields go in the order the loader reads a material record, and only the font flag, cells
        // per row and layer count vary. The two 128-entry glyph tables follow the count, so layers
        // come after them; MaterialHead(9) writes no layer records at all.
        Put<uint8_t>(0);
        Put<uint8_t>(0);
        Put<uint8_t>(font);
        Put<float>(8.0f);
        Put<float>(8.0f);
        Put<float>(0.5f);
        Put<float>(0.5f);
        Put<uint32_t>(cellsPerRow);
        Put<uint32_t>(kBlendNone);
        Put<uint32_t>(1);
        D3DMATERIAL8 material{};
        Put(material);
        Put<int32_t>(layerCount);
        uint8_t widths[128] = {};
        float widthsU[128] = {};
        GFS::Serialize(widths, sizeof widths, 0.0f);
        GFS::Serialize(widthsU, sizeof widthsU, 0.0f);
    }

    // A layer's stage values and a texture record, with pixels when pixelBytes is given.
    static void Layer(const char* name, int16_t w, int16_t h, uint32_t pixelBytes, uint32_t pixelsPresent)
    {
        // Six stage values: the fifth is MODULATE and the rest are TEXTURE.
        for (int i = 0; i < 6; ++i) {
            Put<uint32_t>(i == 4 ? uint32_t{D3DTOP_MODULATE} : uint32_t{D3DTA_TEXTURE});
        }
        Put<uint32_t>(0);
        Put<uint32_t>(1);
        Put<uint8_t>(0);
        Put<int16_t>(w);
        Put<int16_t>(h);
        // pixelBytes is the declared image size, while pixelsPresent is the number of bytes
        // actually written; tests set them apart to make a record lie.
        Put<uint32_t>(pixelBytes);
        Put<uint32_t>(0);
        Put<uint8_t>(32);
        Put<uint8_t>(32);
        Put<uint32_t>(0);
        char field[32];
        std::memcpy(field, name, sizeof field);  // callers pass a full 32-character field
        GFS::Serialize(field, sizeof field, 0.0f);
        Put<uint8_t>(1);
        Put<uint32_t>(1);
        Put<int32_t>(1);
        Put<uint8_t>(0);
        // A presence flag, then pixelsPresent bytes of 0x7F.
        Put<uint8_t>(pixelsPresent != 0 ? 1 : 0);
        std::vector<uint8_t> pixels(pixelsPresent, 0x7F);
        if (!pixels.empty()) {
            GFS::Serialize(pixels.data(), pixelsPresent, 0.0f);
        }
    }
};

TEST_F(PakTest, SavedMaterialsComeBackWithLayersFlagsGlyphsAndPixels)
{
    // The 32-bit pixels are stored blue first, so byte 0 is the first pixel's blue (3) and byte 15
    // the last pixel's alpha (16).
    WriteTexture("a.tga", MakeTga(2, 2, 32, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
    WriteSolidTga("b.tga", 4, 2, {200, 100, 50, 255});
    WriteSolidTga("font.tga", 32, 16, {0, 0, 0, 255});
    MaterialClass* a = manager_->GetMaterial("a.tga", 0, 0, 1);
    a->SetLayer(1, manager_->LoadTexture("b.tga", 0, 1, kPathTextures));
    a->SetLayerColourOp(1, D3DTOP_ADD, 0, D3DTA_DIFFUSE);
    a->clampFlag = 1;
    a->pointFlag = 1;
    a->material.Power = 3.5f;
    a->group = 7;
    MaterialClass* font = manager_->GetMaterial("font.tga", 1, 0, 1);
    // The corner flag plus a marker at x 1 on row 7 give ' ' a width of 1 and every unmarked glyph
    // 0, which the 'A' check below shows.
    font->layers[0]->SetPixel(0, 0, 255, 0, 0, 255);
    font->layers[0]->SetPixel(1, 7, 255, 0, 0, 255);
    ASSERT_TRUE(font->SetFontGrid(8.0f, 8.0f));
    // Layers 0 and 2 with 1 empty: only layer 0 is stored.
    MaterialClass* gap = manager_->CreateMaterial(manager_->FindTexture("b.tga"));
    gap->SetLayer(2, manager_->FindTexture("a.tga"));
    manager_->MakeBlank();
    // The glyph tables are copied so that the reload can be compared with them byte for byte.
    const GlyphWidths savedGlyphs = font->glyphWidths;

    ASSERT_TRUE(manager_->SavePak("Graphics.Pak", 0));
    EXPECT_TRUE(fs::exists(root_ / "textures" / "Graphics.Pak"));
    EXPECT_EQ(fs::current_path(), root_);
    const std::vector<uint8_t> pack = ReadBytes("textures/Graphics.Pak");
    ASSERT_GE(pack.size(), 8u);
    int32_t count = 0;
    std::memcpy(&count, pack.data(), 4);
    EXPECT_EQ(count, 3);  // the built-ins are never written

    // Removes every material and texture, so everything found after the load came from the pack.
    manager_->DeleteGroup(0);
    manager_->DeleteAllTextures();
    manager_->PurgeDead();
    ASSERT_TRUE(manager_->LoadPak("Graphics.Pak"));
    EXPECT_TRUE(LogHas("Loading PAK File : Graphics.Pak"));
    EXPECT_TRUE(LogHas("Serialized Texture - font.tga"));
    EXPECT_EQ(LiveMaterials(), 3);
    // materialCount stands two above the live count that the type walk finds.
    EXPECT_EQ(manager_->materialCount, 3 + 2);
    ASSERT_NE(manager_->BLANK, nullptr);

    MaterialClass* a2 = manager_->FindMaterial("a.tga");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->clampFlag, 1);
    EXPECT_EQ(a2->pointFlag, 1);
    EXPECT_EQ(a2->group, 7u);
    EXPECT_EQ(a2->material.Power, 3.5f);
    EXPECT_EQ(a2->blendMode, uint32_t{kBlendAlpha});
    EXPECT_EQ(a2->stages[1].colourOp, uint32_t{D3DTOP_ADD});
    EXPECT_EQ(a2->stages[1].colourArg1, uint32_t{D3DTA_DIFFUSE});
    ASSERT_NE(a2->layers[1], nullptr);
    EXPECT_STREQ(a2->layers[1]->fileName, "b.tga");
    EXPECT_STREQ(a2->layers[1]->GetName(), "b.tga");
    TextureClass* pixelsBack = a2->layers[0];
    ASSERT_NE(pixelsBack->pixels, nullptr);
    EXPECT_EQ(pixelsBack->width, 2);
    EXPECT_EQ(pixelsBack->hasAlpha, 1);
    EXPECT_EQ(pixelsBack->pixels[0], 3);  // blue of the first stored pixel
    EXPECT_EQ(pixelsBack->pixels[15], 16);
    EXPECT_NE(pixelsBack->deviceTexture, nullptr);
    // a.tga is used by a's layer 0 and by gap's layer 2 as saved, which gives the count of 2.
    EXPECT_EQ(pixelsBack->referenceCount, 2);  // as stored, not counted again

    MaterialClass* font2 = manager_->FindMaterial("font.tga");
    ASSERT_NE(font2, nullptr);
    EXPECT_EQ(font2->fontFlag, 1);
    EXPECT_EQ(font2->cellsPerRow, 4u);
    // The font material comes back with additive blending.
    EXPECT_EQ(font2->blendMode, uint32_t{kBlendAdditive});
    EXPECT_EQ(font2->glyphWidths.pixels[' '], 1);
    EXPECT_EQ(std::memcmp(&font2->glyphWidths, &savedGlyphs, sizeof savedGlyphs), 0);
    EXPECT_FLOAT_EQ(font2->glyphWidths.u['A'], 0.0f);

    MaterialClass* gap2 = manager_->FindMaterial("b.tga");
    ASSERT_NE(gap2, nullptr);
    // gap's layer 2 is lost, because only the layers before the first empty one were stored.
    EXPECT_EQ(gap2->layers[1], nullptr);
    EXPECT_EQ(gap2->layers[2], nullptr);

    // Creation order is reversed: the first material saved (the newest) is now the oldest.
    EXPECT_EQ(manager_->FindChildByType(kTypeIdMaterial), a2);
}

TEST_F(PakTest, StepLoadingGivesOneEntryAStep)
{
    for (const char* name : {"one.tga", "two.tga", "three.tga"}) {
        WriteSolidTga(name, 2, 2, kWhite);
        manager_->GetMaterial(name, 0, 0, 1);
    }
    ASSERT_TRUE(manager_->SavePak("Steps.Pak", 0));
    // BeginLoadPak returns the entry count and loads nothing yet; the working directory moves into
    // "textures" until the last step.
    EXPECT_EQ(manager_->BeginLoadPak("Steps.Pak"), 3u);
    EXPECT_EQ(manager_->packEntryIndex, 0);
    EXPECT_EQ(LiveMaterials(), 0);
    EXPECT_EQ(fs::current_path(), root_ / "textures");
    // Each step loads one entry and returns false while more remain.
    EXPECT_FALSE(manager_->LoadPakStep());
    EXPECT_EQ(manager_->packEntryIndex, 1);
    EXPECT_EQ(LiveMaterials(), 1);
    EXPECT_FALSE(manager_->LoadPakStep());
    EXPECT_EQ(manager_->packEntryIndex, 2);
    // The step that loads the last entry returns true, closes the file and restores the working
    // directory.
    EXPECT_TRUE(manager_->LoadPakStep());
    EXPECT_EQ(manager_->packEntryIndex, 3);
    EXPECT_EQ(manager_->packFile, nullptr);
    EXPECT_EQ(fs::current_path(), root_);
    EXPECT_EQ(LiveMaterials(), 3);
    EXPECT_TRUE(manager_->LoadPakStep());  // nothing open

    WritePack("Empty.Pak", 0, 0, {});
    // An empty pack stays open after BeginLoadPak; the first step closes it and reports done.
    EXPECT_EQ(manager_->BeginLoadPak("Empty.Pak"), 0u);
    EXPECT_NE(manager_->packFile, nullptr);
    EXPECT_TRUE(manager_->LoadPakStep());
    EXPECT_EQ(manager_->packFile, nullptr);
    EXPECT_FALSE(LogHas("damaged")) << Log();  // a pack of no entries is no damaged pack
}

// A pack that cannot be read leaves the manager as it was: its materials, its group, its
// built-ins, and the working directory.
TEST_F(PakTest, UnreadablePacksChangeNothing)
{
    // One well-formed entry, a 1 x 1 texture with 4 pixel bytes, used inside otherwise broken
    // packs.
    const std::vector<uint8_t> good = Entry([] {
        MaterialHead(1);
        Layer(Name("good.tga").data(), 1, 1, 4, 4);
    });
    struct Case {
        const char* what;
        int32_t count;  // with group 0 and one good entry; 0: bytes alone
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // The first two cases are shorter than the 8-byte header. The other two write group 0 and the
    // good entry behind a count too large for the file's size.
    const Case cases[] = {
        {"three bytes", 0, {1, 0, 0}, "PAK file is shorter than its header, nothing loaded : bad0.Pak"},
        {"an empty file", 0, {}, "PAK file is shorter than its header, nothing loaded : bad1.Pak"},
        {"a count no file of its size holds",
         0x7FFFFFFF,
         {},
         "PAK file is damaged, 2147483647 entries cannot fit in its"},
        {"two entries in the room of one", 1 + static_cast<int32_t>(good.size() + 4) / 24, {}, "entries cannot fit"},
    };
    // State that every refused pack must leave untouched: the built-ins, group 3 and the material
    // "stays".
    manager_->MakeBlank();
    manager_->currentGroup = 3;
    manager_->CreateSolidMaterial(1, 1, "stays", 1, 1, 1, 255);
    MaterialClass* blank = manager_->BLANK;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(n++) + ".Pak";
        if (c.count != 0) {
            WritePack(name, c.count, 0, {good});
        } else {
            WriteTexture(name, c.bytes);
        }
        // All three entry points refuse: LoadPak returns false, BeginLoadPak returns 0 with no
        // file open, and a step reports done.
        EXPECT_FALSE(manager_->LoadPak(name.c_str()));
        EXPECT_EQ(manager_->BeginLoadPak(name.c_str()), 0u);
        EXPECT_EQ(manager_->packFile, nullptr);
        EXPECT_TRUE(manager_->LoadPakStep());
        EXPECT_TRUE(LogHas(c.logged)) << Log();
        EXPECT_EQ(LiveMaterials(), 1);
        EXPECT_NE(manager_->FindMaterial("stays"), nullptr);
        EXPECT_EQ(manager_->currentGroup, 3u);
        EXPECT_EQ(manager_->BLANK, blank);
        EXPECT_EQ(fs::current_path(), root_);
    }
    // A link to a device that reads as endless zeros has no size: no header either.
    fs::create_symlink("/dev/zero", root_ / "textures" / "Zero.Pak");
    EXPECT_FALSE(manager_->LoadPak("Zero.Pak"));
    EXPECT_EQ(manager_->BeginLoadPak("Zero.Pak"), 0u);
    EXPECT_TRUE(LogHas("nothing loaded : Zero.Pak")) << Log();
    EXPECT_EQ(LiveMaterials(), 1);
    // The log section opened for the load has been closed again.
    EXPECT_EQ(g_messageManager->CurrentSection(), nullptr);
}

// Names from a pack are file names the loader may open later: one that leaves the data tree
// is kept as a name alone, never decoded. A record that brought its pixels keeps them and
// comes back after a device reset like any other.
TEST_F(PakTest, PackTextureNamesOutsideTheDataTreeAreNeverDecoded)
{
    // The name "../outside.tga" leads out of "textures", and a file really exists there, so a
    // decode would succeed if it were tried.
    WriteSolidTga("../outside.tga", 2, 2, kWhite);  // beside "textures", where the name points
    WriteSolidTga("../carried.tga", 2, 2, kWhite);
    // Three entries: an escaping name without pixels, a name inside the tree, and an escaping name
    // carrying 16 pixel bytes.
    WritePack("Out.Pak", 3, 0,
              {Entry([] {
                   MaterialHead(1);
                   Layer(Name("../outside.tga").data(), 2, 2, 16, 0);
               }),
               Entry([] {
                   MaterialHead(1);
                   Layer(Name("inside.tga").data(), 2, 2, 16, 0);
               }),
               Entry([] {
                   MaterialHead(1);
                   Layer(Name("../carried.tga").data(), 2, 2, 16, 16);
               })});
    // Written after the pack but before the load, so a later decode can find it.
    WriteSolidTga("inside.tga", 2, 2, kWhite);
    ASSERT_TRUE(manager_->LoadPak("Out.Pak"));
    EXPECT_TRUE(LogHas("Texture file outside the data tree refused : ../outside.tga")) << Log();
    TextureClass* outside = manager_->FindTexture("../outside.tga");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->hasSource, 0);
    ASSERT_NE(manager_->FindTexture("inside.tga"), nullptr);
    EXPECT_EQ(manager_->FindTexture("inside.tga")->hasSource, 1);
    TextureClass* carried = manager_->FindTexture("../carried.tga");
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(carried->deviceTexture, nullptr);
    // Three delayed-load steps give the textures queued by the load a chance to decode.
    for (int i = 0; i < 3; ++i) {
        manager_->LoadDelayedStep();
    }
    // A device reset: outside has nothing to rebuild from, while carried is rebuilt from its own
    // stored pixels.
    manager_->ReleaseDeviceTextures();
    manager_->RestoreDeviceTextures();
    EXPECT_EQ(outside->pixels, nullptr);
    EXPECT_EQ(outside->deviceTexture, nullptr);
    EXPECT_NE(manager_->FindTexture("inside.tga")->pixels, nullptr);  // its own name is decoded
    EXPECT_FALSE(LogHas("Loaded Texture - ../outside.tga"));
    // The carried pixels are the record's (0x7F), not the white file's of that name.
    ASSERT_NE(carried->pixels, nullptr);
    EXPECT_EQ(carried->pixels[0], 0x7F);
    EXPECT_NE(carried->deviceTexture, nullptr);
    EXPECT_EQ(carried->GetDeviceTexture(), carried->deviceTexture);
    EXPECT_FALSE(LogHas("Loaded Texture - ../carried.tga"));
}

TEST_F(PakTest, AGroupPackReplacesOnlyItsGroup)
{
    WriteSolidTga("keep.tga", 2, 2, kWhite);
    WriteSolidTga("swap.tga", 2, 2, kWhite);
    // keep is made in group 1 and swap in group 2, and the pack is saved for group 2.
    manager_->currentGroup = 1;
    manager_->GetMaterial("keep.tga", 0, 0, 1);
    manager_->currentGroup = 2;
    manager_->GetMaterial("swap.tga", 0, 0, 1);
    ASSERT_TRUE(manager_->SavePak("Two.Pak", 2));
    manager_->currentGroup = 1;
    // This change is made after the save; loading replaces group 2's materials with the saved
    // ones, so it is undone.
    manager_->FindMaterial("swap.tga")->clampFlag = 1;  // changed after the save

    ASSERT_TRUE(manager_->LoadPak("Two.Pak"));
    // Loading sets the current group to the pack's group.
    EXPECT_EQ(manager_->currentGroup, 2u);
    EXPECT_EQ(LiveMaterials(), 2);
    ASSERT_NE(manager_->FindMaterial("swap.tga"), nullptr);
    EXPECT_EQ(manager_->FindMaterial("swap.tga")->clampFlag, 0);
    EXPECT_NE(manager_->FindMaterial("keep.tga"), nullptr);
}

TEST_F(PakTest, TexturesSavedWithoutDeviceTextureComeBackWithoutPixels)
{
    WriteSolidTga("plain.tga", 2, 2, kWhite);
    MaterialClass* m = manager_->GetMaterial("plain.tga", 0, 0, 1);
    // Without a device texture no pixels are saved, so the reload has neither pixels nor a device
    // texture but keeps hasSource set.
    m->layers[0]->ReleaseDeviceTexture();
    ASSERT_TRUE(manager_->SavePak("NoPixels.Pak", 0));
    ASSERT_TRUE(manager_->LoadPak("NoPixels.Pak"));
    TextureClass* t = manager_->FindTexture("plain.tga");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixels, nullptr);
    EXPECT_EQ(t->deviceTexture, nullptr);
    EXPECT_EQ(t->hasSource, 1);
}

TEST_F(PakTest, MissingPacksChangeNothing)
{
    manager_->CreateSolidMaterial(1, 1, "stays", 1, 1, 1, 255);
    EXPECT_FALSE(manager_->LoadPak("Nowhere.Pak"));
    EXPECT_EQ(manager_->BeginLoadPak("Nowhere.Pak"), 0u);
    // Null names are refused for both load and save.
    EXPECT_FALSE(manager_->LoadPak(nullptr));
    EXPECT_FALSE(manager_->SavePak(nullptr, 0));
    EXPECT_TRUE(LogHas("Failed to find PAK File : Nowhere.Pak"));
    EXPECT_EQ(LiveMaterials(), 1);
    EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(PakTest, SavingReplacesThePackInOneStepOrNotAtAll)
{
    manager_->CreateSolidMaterial(1, 1, "m", 1, 1, 1, 255);
    // Three stray bytes are replaced by a full pack.
    WriteTexture("Old.Pak", {1, 2, 3});
    EXPECT_TRUE(manager_->SavePak("Old.Pak", 0));
    EXPECT_GT(ReadBytes("textures/Old.Pak").size(), 8u);
    // A pack that cannot be put in place (a directory holds its name) leaves what is there.
    fs::create_directories(root_ / "textures" / "Busy.Pak" / "inside");
    EXPECT_FALSE(manager_->SavePak("Busy.Pak", 0));
    EXPECT_TRUE(fs::is_directory(root_ / "textures" / "Busy.Pak" / "inside"));
    EXPECT_TRUE(LogHas("Pack file cannot be written, the old one is kept : Busy.Pak"));
    for (const auto& entry : fs::directory_iterator(root_ / "textures")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(PakTest, DamagedPacksAreReadAsFarAsTheyGo)
{
    const std::vector<uint8_t> good = Entry([] {
        MaterialHead(1);
        Layer(Name("good.tga").data(), 1, 1, 4, 4);
    });
    struct Case {
        const char* what;
        int32_t count;
        std::vector<std::vector<uint8_t>> entries;
        int32_t materials;  // made by the load
        const char* logged;
    };
    // 32 bytes of 'n' with no terminator, to test that names are terminated on load.
    char unterminated[32];
    std::memset(unterminated, 'n', sizeof unterminated);
    // materials is how many materials each damaged load still makes; a null logged means no
    // particular message is checked.
    const Case cases[] = {
        {"negative count: no entries", -5, {good}, 0, "PAK file is damaged, entry count -5 with"},
        {"count 0 with entries after it", 0, {good}, 0, "PAK file is damaged, entry count 0 with"},
        {"count -1 with entries after it", -1, {good}, 0, "PAK file is damaged, entry count -1 with"},
        {"count beyond the entries stops at the file's end", 2, {good}, 1, "PAK file ends before its last entry"},
        {"an entry longer than the archive block",
         1,
         {std::vector<uint8_t>(GFS::kBlockSize + 1, 0)},
         0,
         "PAK entry of 5242901 bytes refused"},
        {"a truncated entry", 1, {std::vector<uint8_t>(good.begin(), good.begin() + 30)}, 1, nullptr},
        {"nine layers", 1, {Entry([] { MaterialHead(9); })}, 1, "Material record with 9 layers refused"},
        {"negative layer count", 1, {Entry([] { MaterialHead(-1); })}, 1, "Material record with -1 layers refused"},
        {"pixel size not width x height x 4",
         2,
         {Entry([] {
              MaterialHead(1);
              Layer(Name("liar.tga").data(), 64, 64, 4, 4);
          }),
          good},
         2,
         "Texture record with a bad image size refused : liar.tga"},
        {"zero-sized image with pixels",
         1,
         {Entry([] {
             MaterialHead(1);
             Layer(Name("zero.tga").data(), 0, 5, 0, 4);
         })},
         1,
         "Texture record with a bad image size refused : zero.tga"},
        {"font with no cells",
         1,
         {Entry([] { MaterialHead(0, 1, 0); })},
         1,
         "Material record with an unusable font grid"},
        {"unterminated name",
         1,
         {Entry([&unterminated] {
             MaterialHead(1);
             Layer(unterminated, 1, 1, 4, 4);
         })},
         1,
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(n++) + ".Pak";
        WritePack(name, c.count, 0, c.entries);
        // Packs that pass the header checks load as far as they can, and LoadPak returns true.
        ASSERT_TRUE(manager_->LoadPak(name.c_str()));
        EXPECT_EQ(LiveMaterials(), c.materials);
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogHas(c.logged)) << Log();
        }
        EXPECT_EQ(fs::current_path(), root_);
        // Whatever was read, each texture name must end inside its field and any pixel buffer must
        // equal width x height x 4.
        for (NodeClass* node = manager_->FindChildByType(kTypeIdTexture); node != nullptr;
             node = manager_->FindChildByType(kTypeIdTexture, node)) {
            const TextureClass* t = static_cast<const TextureClass*>(node);
            EXPECT_LT(std::strlen(t->fileName), sizeof t->fileName);
            if (t->pixels != nullptr) {
                EXPECT_EQ(t->pixelByteSize, uint32_t(t->width * t->height * 4));
            }
        }
        MaterialClass* font = static_cast<MaterialClass*>(manager_->FindChildByType(kTypeIdMaterial));
        if (font != nullptr) {
            float l, t, r, b;
            // In the font case the record has 0 cells per row, and GetGlyphUV must still return.
            font->GetGlyphUV('A', &l, &t, &r, &b);  // never divides by zero
        }
    }
    WritePack("counted.Pak", 2, 0, {good});
    // BeginLoadPak reports the header's count of 2, although only one entry follows.
    EXPECT_EQ(manager_->BeginLoadPak("counted.Pak"), 2u);
    EXPECT_FALSE(manager_->LoadPakStep());
    EXPECT_TRUE(manager_->LoadPakStep());  // the file ended: the progress is complete
    // When the file ends early the index is set to the count, so the progress reads as complete.
    EXPECT_EQ(manager_->packEntryIndex, manager_->packEntryCount);
    EXPECT_EQ(LiveMaterials(), 1);
}

TEST_F(PakTest, OpeningAPackWhileAnotherLoadsFinishesTheFirst)
{
    for (const char* name : {"p1.tga", "p2.tga"}) {
        WriteSolidTga(name, 1, 1, kWhite);
        manager_->GetMaterial(name, 0, 0, 1);
    }
    // p1 and p2 are saved as group 0 and then deleted; q is made in group 5 and saved in a second
    // pack.
    manager_->currentGroup = 0;
    ASSERT_TRUE(manager_->SavePak("First.Pak", 0));
    manager_->DeleteGroup(0);
    manager_->currentGroup = 5;
    WriteSolidTga("q.tga", 1, 1, kWhite);
    manager_->GetMaterial("q.tga", 0, 0, 1);
    ASSERT_TRUE(manager_->SavePak("Second.Pak", 5));

    EXPECT_EQ(manager_->BeginLoadPak("First.Pak"), 2u);
    // The first pack is begun and one of its two entries is loaded.
    EXPECT_FALSE(manager_->LoadPakStep());
    // Beginning the second pack first finishes loading the first, so both p1 and p2 exist before
    // any step of the second.
    EXPECT_EQ(manager_->BeginLoadPak("Second.Pak"), 1u);
    EXPECT_NE(manager_->FindMaterial("p1.tga"), nullptr);
    EXPECT_NE(manager_->FindMaterial("p2.tga"), nullptr);
    // One step loads the second pack's single entry and returns true.
    EXPECT_TRUE(manager_->LoadPakStep());
    EXPECT_NE(manager_->FindMaterial("q.tga"), nullptr);
    EXPECT_EQ(fs::current_path(), root_);
    // The log's sections are balanced again.
    EXPECT_EQ(g_messageManager->CurrentSection(), nullptr);
}

}  // namespace
}  // namespace materials_test
