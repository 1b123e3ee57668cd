// A whole game on the headless host: start-up screen, intro, name entry, menu, a game played to
// its end, the score table, and the quit; the table saved and read back by the game's loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "foundation/random.h"
#include "game/core_state.h"
#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

// A 32 x 32 disc with alpha, as an uncompressed 32-bit TGA.
std::string DiscTga()
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 32;
    bytes[14] = 32;
    bytes[16] = 32;
    bytes[17] = 8;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float dx = x - 15.5f, dy = y - 15.5f;
            const bool inside = dx * dx + dy * dy < 225.0f;
            bytes += std::string{'\x3c', '\x78', '\xc8', inside ? '\xff' : '\0'};
        }
    }
    return bytes;
}

const char kStartUp[] = "Graphics {\n    ChangeDir Scripts\n    StartUp {\n        Windowed 1\n"
                        "        Resoloution 800 600\n    }\n    Create\n    Materials {\n        Mat {\n"
                        "            Tex \"Centre.tga\"\n        }\n    }\n}\n";
const char kMain[] = "Sound {\n    Music {\n        Add \"Menu.mp3\"\n    }\n}\n";

// Frames: the start-up screen ends near frame 610; the first game opens paused with the help.
const char kInput[] = "700  press RETURN   # any key ends the intro\n"
                      "720  type  Alice\n"
                      "740  press RETURN   # the name\n"
                      "760  press RETURN   # Play\n"
                      "800  press ESCAPE   # close the help\n"
                      "810  press ESCAPE   # resume\n"
                      "830  down  UP\n"
                      "845  up    UP\n"
                      "900  down  UP\n"
                      "905  up    UP\n"
                      "1600 press RETURN   # leave the score table\n"
                      "1700 press Q\n";

const int kCaptured[] = {100, 650, 730, 750, 790, 1000, 1500, 1650};

TEST(GameE2e, PlaysAWholeGameAndKeepsTheScore)
{
    Sandbox box;
    box.WriteStartUp(kStartUp);
    box.Write("Data/System/Main.dat", kMain);
    box.Write("Data/Graphics/Textures/Centre.tga", DiscTga());
    const fs::path shots = box.Dir("shots");
    std::string frames;
    for (int frame : kCaptured) {
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    }
    RunOptions options;
    options.maxFrames = 2400;
    options.timeoutSeconds = 280;  // a sanitizer build runs the whole game several times slower
    options.input = kInput;
    options.env = {{"QUORVEX_CAPTURE", shots.string()}, {"QUORVEX_CAPTURE_FRAMES", frames}};
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The game reached the table, then the quit ended the loop before the frame limit.
    const std::vector<std::string> lines = LogLines(run.log);
    int score = -1, position = -1;
    for (const std::string& line : lines) {
        if (std::sscanf(line.c_str(), "New high score : %d at position %d", &score, &position) == 2) {
            break;
        }
    }
    ASSERT_GT(score, 500) << run.log;
    EXPECT_EQ(position, 1);
    EXPECT_GE(FindLine(lines, "} End"), 0);
    EXPECT_EQ(run.log.find("ERROR"), std::string::npos) << run.log;

    // Read back through the game's own loader.
    const fs::path saved = box.Root() / "Data" / "System" / "SaveGame.Dat";
    ASSERT_TRUE(fs::exists(saved));
    const fs::path previous = fs::current_path();
    fs::current_path(saved.parent_path());
    Random::Init();  // the archive's scrambler draws from it
    CoreState core;
    core.LoadHighScores();
    fs::current_path(previous);
    ASSERT_EQ(core.LastLoadResult(), CoreState::kLoadRead);
    ASSERT_EQ(core.CountScores(), 1);
    EXPECT_STREQ(core.GetScoreEntry(0)->name, "Alice");
    EXPECT_EQ(core.GetScoreEntry(0)->score, (uint32_t)score);

    // Each screen differs from the others and from black.
    std::vector<std::vector<unsigned char>> pictures;
    for (int frame : kCaptured) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        int width = 0, height = 0, channels = 0;
        unsigned char* image = stbi_load((shots / name).string().c_str(), &width, &height, &channels, 3);
        ASSERT_NE(image, nullptr) << name;
        std::vector<unsigned char> pixels(image, image + width * height * 3);
        stbi_image_free(image);
        bool lit = false;
        for (unsigned char value : pixels) {
            lit = lit || value > 16;
        }
        EXPECT_TRUE(lit) << name;
        for (const std::vector<unsigned char>& earlier : pictures) {
            EXPECT_FALSE(earlier == pixels) << name << " repeats an earlier screen";
        }
        pictures.push_back(std::move(pixels));
    }
}

TEST(GameE2e, ClosingTheWindowKeepsTheScores)
{
    Sandbox box;
    box.WriteStartUp(kStartUp);
    box.Write("Data/System/Main.dat", kMain);
    std::string input = kInput;
    input = input.substr(0, input.find("1700"));
    input += "1650 close\n";
    RunOptions options;
    options.maxFrames = 2400;
    options.timeoutSeconds = 280;  // as above: a loaded machine or a sanitizer build is slow
    options.input = input;
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const fs::path previous = fs::current_path();
    fs::current_path(box.Root() / "Data" / "System");
    Random::Init();  // the archive's scrambler draws from it
    CoreState core;
    core.LoadHighScores();
    fs::current_path(previous);
    ASSERT_EQ(core.LastLoadResult(), CoreState::kLoadRead);
    ASSERT_EQ(core.CountScores(), 1);
    EXPECT_STREQ(core.GetScoreEntry(0)->name, "Alice");
}

}  // namespace
}  // namespace e2e
