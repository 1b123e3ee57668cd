// Textures and packs through the real program: a TGA loaded by a "Mat" block and written to a
// pack in one run, read back and listed in the next.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

// A 2 x 2 24-bit TGA with a magenta corner.
void WriteTga(const fs::path& path)
{
    // TGA header: image type 2 (uncompressed true colour) at byte 2, width 2 at byte 12, height 2
    // at byte 14, and 24 bits per pixel at byte 16.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    // Four pixels of three bytes each, in TGA's blue-green-red order, so the first pixel, 255 0
    // 255, is the magenta one.
    const unsigned char pixels[12] = {255, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};
    // The texture folder may not exist yet in a new sandbox, and without it the stream would fail
    // to open.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
}

TEST(MaterialsE2e, APackSavedInOneRunIsLoadedAndListedInTheNext)
{
    Sandbox box;
    // The TGA must be on disk before the run, because the Mat block loads it during start-up.
    WriteTga(box.Root() / "Data" / "Graphics" / "Textures" / "Player.tga");
    box.WriteStartUp(StartUpScript("        Windowed 1", "    Materials {\n"
                                                         "        Mat {\n"
                                                         "            AlphaTex \"Player.tga\"\n"
                                                         "        }\n"
                                                         "        SavePak \"Graphics.Pak\" 0\n"
                                                         "    }"));
    const RunResult first = RunQuorvex(box, RunOptions{.maxFrames = 2});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::vector<std::string> lines = LogLines(first.log);
    // FindLine is given the loaded line as its start, so the next two checks also prove the order:
    // the texture is loaded, then applied, then serialized into the pack.
    const int loaded = FindLine(lines, "Loaded Texture - Player.tga");
    EXPECT_GE(loaded, 0) << first.log;
    EXPECT_GT(FindLine(lines, "AlphaTex : Player.tga", loaded), loaded);
    EXPECT_GT(FindLine(lines, "Serialized Texture - Player.tga", loaded), loaded);
    const fs::path pack = box.Root() / "Data" / "Graphics" / "Textures" / "Graphics.Pak";
    ASSERT_TRUE(fs::exists(pack));
    // A leftover .tmp next to the pack would mean the pack was not completely written.
    EXPECT_FALSE(fs::exists(pack.string() + ".tmp"));

    // With the source TGA gone, the second run can only get Player.tga from the pack.
    fs::remove(box.Root() / "Data" / "Graphics" / "Textures" / "Player.tga");
    // Missing.Pak comes last, so a pack that cannot be found is logged after the report and does
    // not stop the run.
    box.WriteStartUp(StartUpScript("        Windowed 1", "    Materials {\n"
                                                         "        LoadPak \"Graphics.Pak\"\n"
                                                         "        ListTextures\n"
                                                         "        LoadPak \"Missing.Pak\"\n"
                                                         "    }"));
    const RunResult second = RunQuorvex(box, RunOptions{.maxFrames = 2});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const std::vector<std::string> report = LogLines(second.log);
    const int loading = FindLine(report, "Loading PAK File : Graphics.Pak");
    ASSERT_GE(loading, 0) << second.log;
    const int serialized = FindLine(report, "Serialized Texture - Player.tga", loading);
    EXPECT_GT(serialized, loading);
    const int title = FindLine(report, "----------------- Texture Report -----------------", serialized);
    ASSERT_GT(title, serialized) << second.log;
    // This guards the fixed offsets indexed below: name at +2, separator at +3, count at +5.
    ASSERT_LT(title + 6, static_cast<int>(report.size()));
    EXPECT_EQ(report[title + 2], "Texture - Player.tga");
    EXPECT_EQ(report[title + 3], "----------------- ------------- -----------------");
    EXPECT_EQ(report[title + 5], "Texture Count : 1");
    EXPECT_GT(FindLine(report, "Failed to find PAK File : Missing.Pak", title), title);
    // The dashed lines keep their last blank.
    EXPECT_NE(second.log.find("----------------- Texture Report ----------------- \n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
