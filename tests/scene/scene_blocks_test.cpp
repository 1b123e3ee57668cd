// The "Scene" script block, run through the Script Manager as the game's scripts run it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scene_fixture.h"

namespace scene_test {
namespace {

int EvenWidth(int)
{
    return 10;
}

class SceneBlocksTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MakeDevice();
    }

    // A script file of its own per run: a compiled copy of a script is preferred to its text.
    bool Run(const std::string& sceneStatements)
    {
        const std::string name = "scene" + std::to_string(runs_++) + ".dat";
        std::ofstream(name) << "Graphics {\n    Scene {\n" << sceneStatements << "\n    }\n}\n";
        return engine_->RunScriptFile(name.c_str());
    }

    int runs_ = 0;
};

TEST_F(SceneBlocksTest, SetFontTakesOnlyAFontFoundByName)
{
    MaterialClass* font = MakeFont("Font.tga", EvenWidth);
    MaterialClass* other = MakeFont("Other.tga", EvenWidth);
    MakeSprite("plain.tga", 8, 8, 255, 255, 255);
    ASSERT_EQ(scene_->currentFont, nullptr);

    // File names are found whatever their case.
    ASSERT_TRUE(Run("        SetFont \"font.TGA\""));
    EXPECT_EQ(scene_->currentFont, font);

    // Neither a material that is no font nor a missing one replaces the font.
    ASSERT_TRUE(Run("        SetFont \"plain.tga\"\n        SetFont \"missing.tga\""));
    EXPECT_EQ(scene_->currentFont, font);

    // The statements after SetFont are read on: its argument is consumed.
    ASSERT_TRUE(Run("        SetFont \"missing.tga\"\n        SetFont \"Other.tga\""));
    EXPECT_EQ(scene_->currentFont, other);
}

TEST_F(SceneBlocksTest, UnknownStatementsAndTheBlockOutsideGraphicsChangeNothing)
{
    MaterialClass* font = MakeFont("Font.tga", EvenWidth);
    ASSERT_TRUE(Run("        Nonsense 3\n        SetFont \"Font.tga\""));
    EXPECT_EQ(scene_->currentFont, font);

    scene_->currentFont = nullptr;
    std::ofstream("top.dat") << "Scene {\n    SetFont \"Font.tga\"\n}\n";
    engine_->RunScriptFile("top.dat");
    EXPECT_EQ(scene_->currentFont, nullptr);
}

}  // namespace
}  // namespace scene_test
