// The "Scene" and "Model" script blocks, run through the Script Manager.
#include <fstream>

#include "models_fixture.h"

namespace models_test {
namespace {

using chunks_3ds::ChunkWriter;
using chunks_3ds::EditorFile;
using chunks_3ds::kGrey;
using chunks_3ds::kRed;
using chunks_3ds::kSpecular;

// One triangle whose file vertex (1, 2, 3) becomes the model vertex (-1, 3, 2) at scale 1.
std::vector<uint8_t> TriangleFile()
{
    // The material is written first so the face list can name "M", and the two Begin calls are
    // closed by the two End calls, innermost first.
    return EditorFile([&](ChunkWriter& w) {
        w.Material("M", "m.tga", kGrey, kRed, kSpecular);
        w.Begin(0x4000).Name("T").Begin(0x4100);
        w.VertexList({{0, 0, 0}, {0, 1, 0}, {1, 2, 3}});
        // The single face uses vertex indices 0, 1 and 2 with flags 0, and the list gives face 0
        // the material "M".
        w.FaceList({{0, 1, 2, 0}}, {{"M", {0}}});
        w.End().End();
    });
}

// Each run wraps the given statements in a Graphics block and a Scene block, so a test passes only
// the lines that sit inside Scene.
class ModelBlocksTest : public ModelsFixture {
protected:
    // Returns whatever RunScriptFile reports. The name is given relative to the engine, while the
    // file itself is written under root_.
    bool Run(const std::string& sceneStatements)
    {
        // A file of its own per run: a compiled copy of a script is preferred to its text.
        const std::string name = "scene" + std::to_string(runs_++) + ".dat";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // engine opens the file.
        std::ofstream(root_ / name) << "Graphics {\n    Scene {\n" << sceneStatements << "\n    }\n}\n";
        return engine_->RunScriptFile(name.c_str());
    }

    // Counts the runs of one test, so the names go scene0.dat, scene1.dat and so on.
    int runs_ = 0;
};

// Scale and Collidable come after the Load of a.3ds, so they reach only b.3ds; a.3ds keeps the
// defaults.
TEST_F(ModelBlocksTest, LoadUsesThePendingSettingsOfItsBlock)
{
    WriteModel("a.3ds", TriangleFile());
    WriteModel("b.3ds", TriangleFile());
    WriteModel("c.3ds", TriangleFile());
    ASSERT_TRUE(Run("        Model {\n"
                    "            Load \"a.3ds\"\n"
                    "            Scale 2\n"
                    "            Collidable\n"
                    "            Load \"b.3ds\"\n"
                    "        }\n"
                    "        Model {\n"
                    "            Load \"c.3ds\"\n"
                    "        }"));
    ModelClass* a = scene_->FindModel("a.3ds");
    ModelClass* b = scene_->FindModel("b.3ds");
    ModelClass* c = scene_->FindModel("c.3ds");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->collidable, 0);
    // vertices[0] is the file's third vertex (1, 2, 3), because a face's corners are stored in
    // reverse. At scale 1 it becomes (-1, 3, 2), so x is -1.
    EXPECT_FLOAT_EQ(FirstGroup(a)->vertices[0].x, -1.0f);
    EXPECT_EQ(b->collidable, 1);
    // At scale 2, (-1, 3, 2) doubles to (-2, 6, 4).
    EXPECT_FLOAT_EQ(FirstGroup(b)->vertices[0].x, -2.0f);
    EXPECT_FLOAT_EQ(FirstGroup(b)->vertices[0].y, 6.0f);
    EXPECT_FLOAT_EQ(FirstGroup(b)->vertices[0].z, 4.0f);
    // A new block starts from the defaults again.
    EXPECT_EQ(c->collidable, 0);
    EXPECT_FLOAT_EQ(FirstGroup(c)->vertices[0].x, -1.0f);
    // The model loaded last is the current one.
    EXPECT_EQ(scene_->currentModel, c);
}

// The first ReCentre runs before any model is loaded and still lets the script succeed. Find
// matches the name "A.3DS" against the loaded "a.3ds".
TEST_F(ModelBlocksTest, FindReCentreAndUnload)
{
    WriteModel("a.3ds", TriangleFile());
    ASSERT_TRUE(Run("        Model {\n"
                    "            ReCentre\n"
                    "            Load \"a.3ds\"\n"
                    "            Find \"A.3DS\"\n"
                    "            ReCentre\n"
                    "        }"));
    ModelClass* a = scene_->FindModel("a.3ds");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(scene_->currentModel, a);
    // The bounds are recomputed so that centre shows where ReCentre moved the geometry.
    a->ComputeBounds();
    EXPECT_NEAR(a->centre.x, 0.0f, 1e-6);
    EXPECT_NEAR(a->centre.y, 0.0f, 1e-6);

    // Unloading a model its instance and an animation still show: both let it go.
    InstanceClass* inst = scene_->NewInstance(a);
    AnimClass* anim = scene_->NewAnim(2);
    anim->SetFrame(1, a);
    // Unloading a name that matches no model leaves the loaded one in place.
    ASSERT_TRUE(Run("        Unload \"nothing.3ds\"\n"));
    EXPECT_EQ(scene_->FindModel("a.3ds"), a);
    EXPECT_EQ(scene_->modelCount, 1);
    // Find "b.3ds" names no loaded model, and Unload matches "A.3ds" regardless of case.
    ASSERT_TRUE(Run("        Model {\n"
                    "            Find \"a.3ds\"\n"
                    "            Find \"b.3ds\"\n"
                    "        }\n"
                    "        Unload \"A.3ds\"\n"));
    EXPECT_EQ(scene_->currentModel, nullptr);
    EXPECT_EQ(scene_->FindModel("a.3ds"), nullptr);
    EXPECT_EQ(inst->model, nullptr);
    EXPECT_EQ(anim->frames[1], nullptr);
    EXPECT_EQ(scene_->modelCount, 1);  // the factories' count: an unload leaves it
    // The unloaded model stays among the scene's children until PurgeDead, although FindModel no
    // longer returns it.
    scene_->PurgeDead();
    EXPECT_EQ(scene_->FindChildByType(kTypeIdModel), nullptr);
}

// The stored name keeps only 31 characters, but lookups compare the whole requested name.
TEST_F(ModelBlocksTest, LongFileNamesMatchWhole)
{
    const std::string longName = "a_model_file_with_a_name_of_forty_ch.3ds";
    ASSERT_GT(longName.size(), 31u);
    WriteModel(longName, TriangleFile());
    ModelClass* first = Load(longName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name), longName.substr(0, 31));
    // Loading the same long name again returns the first model and does not add a new one.
    EXPECT_EQ(Load(longName), first);
    EXPECT_EQ(scene_->FindModel(longName.c_str()), first);
    // The 31-character prefix equals the stored name, yet it finds nothing, so the match is on the
    // full file name.
    EXPECT_EQ(scene_->FindModel(longName.substr(0, 31).c_str()), nullptr);
    EXPECT_EQ(scene_->modelCount, 1);
}

// SetFont keeps the current font when the named material is not a font or does not exist.
TEST_F(ModelBlocksTest, SetFontTakesOnlyFonts)
{
    MakeDevice();
    MaterialClass* font = MakeFont("font.tga", [](int) { return 8; });
    MaterialClass* plain = MakeSprite("plain.tga", 4, 4, 255, 255, 255);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(plain, nullptr);
    MaterialClass* before = scene_->currentFont;
    ASSERT_TRUE(Run("        SetFont \"plain.tga\"\n"));
    EXPECT_EQ(scene_->currentFont, before);
    ASSERT_TRUE(Run("        SetFont \"font.tga\"\n"));
    EXPECT_EQ(scene_->currentFont, font);
    ASSERT_TRUE(Run("        SetFont \"unknown.tga\"\n"));
    EXPECT_EQ(scene_->currentFont, font);
}

}  // namespace
}  // namespace models_test
