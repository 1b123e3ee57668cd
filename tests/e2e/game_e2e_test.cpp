// A whole game on the headless host: start-up screen, intro, name entry, menu, a game played to
// its end, the score table, and the quit; the table saved and read back by the game's loader.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "archive/game_file.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "script/script_manager.h"
#include "script/source_stamp.h"
#include "tests/support/e2e_support.h"
#include "tests/support/saved_scores.h"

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
    ASSERT_TRUE(fs::exists(box.Root() / "Data" / "System" / "SaveGame.Dat"));
    CoreState core;
    LoadSavedScores(box.Root(), &core);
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

    CoreState core;
    LoadSavedScores(box.Root(), &core);
    ASSERT_EQ(core.LastLoadResult(), CoreState::kLoadRead);
    ASSERT_EQ(core.CountScores(), 1);
    EXPECT_STREQ(core.GetScoreEntry(0)->name, "Alice");
}

// Makes a directory refuse every change for as long as it lives, root included (as a read-only
// disk would): by its mode for a user, by the immutable flag for root.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const fs::path& directory) : directory_(directory)
    {
        if (::geteuid() != 0) {
            fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
            done_ = byMode_ = true;
        } else {
            done_ = SetImmutable(true);
        }
    }
    ~ReadOnlyDirectory()
    {
        if (byMode_) {
            fs::permissions(directory_, fs::perms::owner_all);
        } else if (done_) {
            SetImmutable(false);
        }
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
    bool Done() const { return done_; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    fs::path directory_;
    bool done_ = false;
    bool byMode_ = false;
};

// A run whose new score cannot be written ends with a failure that names the file and why.
TEST(GameE2e, ANewScoreThatCannotBeSavedIsReported)
{
    Sandbox box;
    box.WriteStartUp(kStartUp);
    box.Write("Data/System/Main.dat", kMain);
    const fs::path data = box.Root() / "Data" / "System";
    ReadOnlyDirectory readOnly(data);
    if (!readOnly.Done()) {
        GTEST_SKIP() << "this file system cannot make " << data << " read-only for root";
    }
    RunOptions options;
    options.maxFrames = 2400;
    options.timeoutSeconds = 280;  // as above: a loaded machine or a sanitizer build is slow
    options.input = kInput;
    const RunResult run = RunQuorvex(box, options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("quorvex: the new high scores of this run were not saved: " + Canonical(data) +
                              "/SaveGame.Dat cannot be written ("),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.log.find("New high score"), std::string::npos) << run.log;
    EXPECT_FALSE(fs::exists(data / "SaveGame.Dat"));
}

// A run that made no new score has lost nothing when the table cannot be written.
TEST(GameE2e, AnUnwritableTableWithoutANewScoreIsNoFailure)
{
    Sandbox box;
    box.WriteStartUp(kStartUp);
    box.Write("Data/System/Main.dat", kMain);
    ReadOnlyDirectory readOnly(box.Root() / "Data" / "System");
    if (!readOnly.Done()) {
        GTEST_SKIP() << "this file system cannot make a directory read-only for root";
    }
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 30});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not saved"), std::string::npos) << run.output;
}

// The same run drawn on one, two and eight threads presents the same pictures, byte for byte:
// the start-up screen, the intro, the name entry, the help over the first game.
TEST(GameE2e, FramesAreTheSameOnAnyNumberOfThreads)
{
    const int kFrames[] = {100, 650, 730, 790};
    std::string frames;
    for (int frame : kFrames) {
        if (!frames.empty()) {
            frames += ',';
        }
        frames += std::to_string(frame);
    }
    std::vector<std::vector<uint8_t>> first;
    // Under the sanitizers one thread against eight; the plain build compares two as well.
    std::vector<const char*> counts = {"1", "2", "8"};
    if (kSanitizedBuild) {
        counts = {"1", "8"};
    }
    for (const char* threads : counts) {
        SCOPED_TRACE(std::string("threads ") + threads);
        Sandbox box;
        box.WriteStartUp(kStartUp);
        box.Write("Data/System/Main.dat", kMain);
        box.Write("Data/Graphics/Textures/Centre.tga", DiscTga());
        const fs::path shots = box.Dir("shots");
        RunOptions options;
        options.maxFrames = 790;
        options.timeoutSeconds = 280;  // a sanitizer build runs several times slower
        options.input = std::string(kInput).substr(0, std::string(kInput).find("800 "));
        options.env = {{"QUORVEX_CAPTURE", shots.string()},
                       {"QUORVEX_CAPTURE_FRAMES", frames},
                       {"QUORVEX_RASTER_THREADS", threads}};
        const RunResult run = RunQuorvex(box, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (size_t i = 0; i < std::size(kFrames); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06d.png", kFrames[i]);
            std::vector<uint8_t> bytes = ReadBytes(shots / name);
            ASSERT_FALSE(bytes.empty()) << name;
            if (first.size() < std::size(kFrames)) {
                first.push_back(std::move(bytes));
            } else {
                EXPECT_TRUE(bytes == first[i]) << name << " differs from the one-thread run";
            }
        }
    }
}

// Compiles dir/StartUp.dat (text) in this process and writes it as dir/StartUp.Quib with every token's code -1
// and kind 0x7FFFFFFF, while its record of the text it came from still matches that text.
void WriteDamagedCompiledStartUp(const fs::path& dir, const std::string& text)
{
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    Random::Init();  // the scrambler draws from it
    {
        ScriptManager scripts;
        ScriptLayer layer;
        scripts.PushLayer(&layer);
        ASSERT_TRUE(scripts.LoadScript("StartUp.dat", false));
        for (QuibClass* token = layer.first; token != nullptr; token = token->next) {
            token->code = -1;
            token->kind = 0x7FFFFFFF;
        }
        ASSERT_TRUE(BeginSaveGameFile(true, true));
        scripts.SerializeLayer(&layer);
        const std::unique_ptr<SourceList> texts(new SourceList{});
        AddSource(texts.get(), "StartUp.dat", StampOfBytes(text.data(), text.size()));
        SourceRecordKind kind = SourceRecordKind::Texts;
        SerializeSources(texts.get(), &kind);
        ASSERT_TRUE(EndSaveGameFile("Scripts", "StartUp.Quib"));
        scripts.PopLayer(true);
        scripts.ClearLayer(&layer);
    }
    fs::current_path(previous);
}

// The compiled forms of the start-up script in dir: "StartUp.Quib" and whatever was set aside.
std::vector<std::string> CompiledStartUps(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("StartUp.Quib", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A compiled start-up script whose tokens are damaged, though its record matches the text,
// fails the start once: it is set aside, and the next start compiles the text and runs. One
// set aside later takes the earlier one's name: there is one set-aside copy of a script.
TEST(GameE2e, ACompiledScriptThatFailedTheStartIsSetAside)
{
    Sandbox box;
    const std::string text = StartUpScript("        Windowed 1");
    box.WriteStartUp(text);
    const fs::path system = box.Root() / "Data" / "System";
    for (int round = 0; round < 2; ++round) {
        WriteDamagedCompiledStartUp(system, text);
        const std::string damaged = ReadFile(system / "StartUp.Quib");
        ASSERT_FALSE(damaged.empty());

        const RunResult failed = RunQuorvex(box, RunOptions{.maxFrames = 2});
        EXPECT_EQ(failed.exitCode, 1) << failed.output;
        EXPECT_EQ(std::count(failed.output.begin(), failed.output.end(), '\n'), 1) << failed.output;
        EXPECT_NE(failed.log.find("StartUp.Quib set aside as"), std::string::npos) << failed.log;
        EXPECT_EQ(ReadFile(system / "StartUp.Quib.bad"), damaged) << round;

        const RunResult next = RunQuorvex(box, RunOptions{.maxFrames = 2});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        EXPECT_EQ(CountLines(next.log, "} End"), 1) << next.log;
        EXPECT_NE(ReadFile(system / "StartUp.Quib"), damaged);
        EXPECT_EQ(CompiledStartUps(system), (std::vector<std::string>{"StartUp.Quib", "StartUp.Quib.bad"})) << round;
    }
}

// A start-up text that fails by itself, start after start, leaves no compiled file behind:
// the one each start writes from the text is removed, so none is served to the next start and
// set aside there.
TEST(GameE2e, FailedStartsOfATextLeaveNoCompiledFiles)
{
    Sandbox box;
    box.WriteStartUp("Graphics {\n    ChangeDir Scripts\n    // no Create\n}\n");
    const fs::path system = box.Root() / "Data" / "System";
    for (int start = 1; start <= 3; ++start) {
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2});
        EXPECT_EQ(run.exitCode, 1) << start << "\n" << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << start << "\n" << run.output;
        EXPECT_EQ(CompiledStartUps(system), std::vector<std::string>{}) << start;
    }
}

}  // namespace
}  // namespace e2e
