// The program's start-up, frames and end, run as the real binary on the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

// The eight blanks match the depth of statements inside the StartUp block, as in the full scripts
// of MissingOrFailingStartUpEndsBeforeTheLoop.
const char kWindowedStartUp[] = "        Windowed 1";

TEST(StartUpE2e, RunsFramesAndEndsInOrder)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(kWindowedStartUp));
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 5});
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const std::vector<std::string> lines = LogLines(run.log);
    // Each search starts at the line the previous one found, so a later index exists only if the
    // lines come in this order. A missing line gives a negative index, which the checks below then
    // reject.
    const int graphics = FindLine(lines, "Graphics StartUp {");
    const int enumeration = FindLine(lines, "Enumeration {", graphics);
    const int selected = FindLine(lines, "Selected Mode", enumeration);
    const int sound = FindLine(lines, "Sound StartUp {", selected);
    const int start = FindLine(lines, "Velnor - Quorvex Engine Start {", sound);
    const int end = FindLine(lines, "} End", start);
    EXPECT_GE(graphics, 0) << run.log;
    EXPECT_GT(enumeration, graphics);
    EXPECT_GT(selected, enumeration);
    EXPECT_GT(sound, selected);
    EXPECT_GT(start, sound);
    EXPECT_GT(end, start);
    // A clean run never releases the device.
    EXPECT_EQ(CountLines(run.log, "Releasing device objects before Reset"), 0);
}

TEST(StartUpE2e, ChosenModeAndBackBufferFollowTheStartUpBlock)
{
    struct Case {
        const char* what;
        const char* statements;
        const char* modeLine;  // the line after "Selected Mode", trailing blanks trimmed
        uint32_t width;
        uint32_t height;
    };
    // In the third case the mode line still lists the 1280x1024 desktop mode, while the back
    // buffer, and so the captured PNG, takes the forced 1000x700 size. In the other cases the
    // captured size equals the selected mode.
    const Case cases[] = {
        {"window, no size: the widest mode", kWindowedStartUp,
         "213.6      : 1280x1024x 60Hz - D3DFMT_X8R8G8B8     D3DFMT_D16", 1280, 1024},
        {"window with a size: that mode", "        Windowed 1\n        Resoloution 800 600",
         "233.6      :  800x 600x 60Hz - D3DFMT_X8R8G8B8     D3DFMT_D16", 800, 600},
        {"forced size in a window: used directly",
         "        Windowed 1\n        ForceConfig 1\n        Resoloution 1000 700",
         "213.6      : 1280x1024x 60Hz - D3DFMT_X8R8G8B8     D3DFMT_D16", 1000, 700},
        {"full screen with a size", "        Windowed 0\n        Resoloution 640 480",
         "233.6      :  640x 480x 60Hz - D3DFMT_X8R8G8B8     D3DFMT_D16", 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.WriteStartUp(StartUpScript(c.statements));
        const fs::path capture = box.Dir("capture");
        RunOptions options{.maxFrames = 2};
        // QUORVEX_CAPTURE names the directory the host writes PNG frames to, and
        // QUORVEX_CAPTURE_FRAMES limits the capture to one frame, so only frame-000001.png is
        // read.
        options.env = {{"QUORVEX_CAPTURE", capture.string()}, {"QUORVEX_CAPTURE_FRAMES", "1"}};
        const RunResult run = RunQuorvex(box, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<std::string> lines = LogLines(run.log);
        const int selected = FindLine(lines, "Selected Mode");
        ASSERT_GE(selected, 0) << run.log;
        // Lines are compared whole, so the mode line's spacing and formats must match exactly.
        ASSERT_LT(selected + 1, (int)lines.size());
        EXPECT_EQ(lines[selected + 1], c.modeLine);
        EXPECT_EQ(lines[selected + 2], "HAL: Quorvex Software Rasterizer");
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(PngSize(capture / "frame-000001.png", &width, &height)) << run.output;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// Reads four bytes at `at` as a little-endian value whatever the host's byte order. For example,
// 20 03 00 00 gives 0x320 = 800. The caller must keep at + 3 inside the vector.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(StartUpE2e, GraphicsConfigIsWrittenReadAndReplaced)
{
    Sandbox box;
    const fs::path config = box.Root() / "Data" / "System" / "Graphics.cfg";

    // No file: the default search runs and is saved with the requested size.
    box.WriteStartUp(StartUpScript("        Windowed 1\n        Resoloution 800 600"));
    ASSERT_EQ(RunQuorvex(box, RunOptions{.maxFrames = 1}).exitCode, 0);
    std::vector<uint8_t> bytes = ReadBytes(config);
    // The file holds eight 32-bit fields at offsets 0 to 28, then 16 bytes from offset 32 that the
    // test treats as the graphics card's GUID.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(U32At(bytes, 0), 0x68Fu);
    EXPECT_EQ(U32At(bytes, 4), 800u);
    EXPECT_EQ(U32At(bytes, 8), 600u);
    EXPECT_EQ(U32At(bytes, 12), 32u);
    EXPECT_EQ(U32At(bytes, 16), 16u);
    EXPECT_EQ(U32At(bytes, 20), 0u);
    EXPECT_EQ(U32At(bytes, 24), 60u);
    EXPECT_EQ(U32At(bytes, 28), 60u);
    const std::vector<uint8_t> guid(bytes.begin() + 32, bytes.end());
    // A non-zero GUID is what the later steps rely on: flipping one of its bytes must make the
    // file name another card.
    EXPECT_NE(guid, std::vector<uint8_t>(16, 0));

    // The saved file wins over a new size while ForceConfig is off.
    box.WriteStartUp(StartUpScript("        Windowed 1\n        Resoloution 1024 768"));
    RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 1});
    std::vector<std::string> lines = LogLines(run.log);
    int selected = FindLine(lines, "Selected Mode");
    ASSERT_GE(selected, 0) << run.log;
    // The file saved at 800x600 still decides the mode, although the script now asks for 1024x768.
    EXPECT_NE(lines[selected + 1].find("800x 600"), std::string::npos) << lines[selected + 1];

    // ForceConfig searches afresh and rewrites the file.
    box.WriteStartUp(StartUpScript("        Windowed 1\n        ForceConfig 1\n        Resoloution 1024 768"));
    ASSERT_EQ(RunQuorvex(box, RunOptions{.maxFrames = 1}).exitCode, 0);
    bytes = ReadBytes(config);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(U32At(bytes, 4), 1024u);
    EXPECT_EQ(U32At(bytes, 8), 768u);

    // A file from another graphics card is ignored and replaced.
    bytes[4] = 0x80;  // 640
    bytes[5] = 0x02;
    bytes[8] = 0xE0;  // 480
    bytes[9] = 0x01;
    // Offset 40 lies inside the GUID at 32–47, so flipping it makes the file belong to another
    // card.
    bytes[40] ^= 0xFF;
    box.Write("Data/System/Graphics.cfg", std::string(bytes.begin(), bytes.end()));
    box.WriteStartUp(StartUpScript("        Windowed 1\n        Resoloution 800 600"));
    run = RunQuorvex(box, RunOptions{.maxFrames = 1});
    lines = LogLines(run.log);
    selected = FindLine(lines, "Selected Mode");
    ASSERT_GE(selected, 0) << run.log;
    EXPECT_NE(lines[selected + 1].find("800x 600"), std::string::npos) << lines[selected + 1];
    bytes = ReadBytes(config);
    ASSERT_EQ(bytes.size(), 48u);
    // The replaced file carries this card's GUID again, which is the same 16 bytes saved by the
    // first run.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.end()), guid);

    // The same file with this card's GUID is honoured: 640 x 480 although the script asks 800.
    bytes[4] = 0x80;
    bytes[5] = 0x02;
    bytes[8] = 0xE0;
    bytes[9] = 0x01;
    box.Write("Data/System/Graphics.cfg", std::string(bytes.begin(), bytes.end()));
    // The start-up script written before still asks for 800x600, so a 640x480 mode can only come
    // from the file.
    run = RunQuorvex(box, RunOptions{.maxFrames = 1});
    lines = LogLines(run.log);
    selected = FindLine(lines, "Selected Mode");
    ASSERT_GE(selected, 0) << run.log;
    EXPECT_NE(lines[selected + 1].find("640x 480"), std::string::npos) << lines[selected + 1];
}

// A five-byte file, not the 48 bytes a saved file holds, is renamed to Graphics.cfg.bad with its
// content intact. A fresh 48-byte file is written in its place, the log names the damage, and the
// run still ends with code 0.
TEST(StartUpE2e, DamagedGraphicsConfigIsKeptAsideAndReplaced)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(kWindowedStartUp));
    box.Write("Data/System/Graphics.cfg", "short");
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 1});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(box.Root() / "Data" / "System" / "Graphics.cfg.bad"), "short");
    EXPECT_EQ(ReadBytes(box.Root() / "Data" / "System" / "Graphics.cfg").size(), 48u);
    EXPECT_NE(run.log.find("Graphics.cfg is damaged"), std::string::npos) << run.log;
}

// The cases are: no script at all; a directory in the script's place; a string where Windowed
// takes a number, which fails after graphics start-up has begun; and a script without Create,
// which never starts graphics.
TEST(StartUpE2e, MissingOrFailingStartUpEndsBeforeTheLoop)
{
    struct Case {
        const char* what;
        const char* script;  // null: no StartUp.dat at all
        bool graphicsTried;
    };
    const Case cases[] = {
        {"missing", nullptr, false},
        {"a directory", "", false},
        {"wrong argument kind", "Graphics {\n    StartUp {\n        Windowed \"yes\"\n    }\n    Create\n}\n", true},
        {"no Create", "Graphics {\n    StartUp {\n        Windowed 1\n    }\n}\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.Dir("Data/System");
        if (c.script != nullptr && c.script[0] == '\0') {
            box.Dir("Data/System/StartUp.dat");
        } else if (c.script != nullptr) {
            box.WriteStartUp(c.script);
        }
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 3});
        // A start that fails is no success: one line says what was looked for, where the
        // base directory came from and where the log is.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The whole terminal message is exactly one line, so the three checks below find their
        // parts on that single line.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find("quorvex: cannot start: " + Canonical(box.Root()) + "/Data/System/StartUp.dat"),
                  std::string::npos)
            << run.output;
        // A fresh store's "Path" names the sandbox root, so the message's base directory and the
        // registry file it came from are both known here.
        EXPECT_NE(run.output.find("(base directory " + Canonical(box.Root()) + ", from \"Path\" in " +
                                  (box.Config() / "registry.txt").string() + ")"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("see " + Canonical(box.Root()) + "/SystemLog.txt"), std::string::npos) << run.output;
        EXPECT_EQ(CountLines(run.log, "} End"), 0) << run.log;
        EXPECT_EQ(CountLines(run.log, "Velnor - Quorvex Engine Start {"), 0) << run.log;
        // Comparing bools checks both directions: graphics start-up is logged exactly in the cases
        // that reach it.
        EXPECT_EQ(CountLines(run.log, "Graphics StartUp {") > 0, c.graphicsTried) << run.log;
    }
}

TEST(StartUpE2e, SecondCreateChangesNothing)
{
    Sandbox box;
    // The second argument adds a further Create after the first.
    box.WriteStartUp(StartUpScript(kWindowedStartUp, "    Create\n"));
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Both Creates log a start-up block, but enumeration happens only once and the run ends once,
    // so the second Create builds no new device.
    EXPECT_EQ(CountLines(run.log, "Graphics StartUp {"), 2) << run.log;
    EXPECT_EQ(CountLines(run.log, "Enumeration {"), 1) << run.log;
    EXPECT_EQ(CountLines(run.log, "} End"), 1) << run.log;
}

}  // namespace
}  // namespace e2e
