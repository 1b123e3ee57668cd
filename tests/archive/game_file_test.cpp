/*
 * Tests the game-file layer on real files in the fixture's directories. A save begins, takes
 * fields through GFS and ends by writing a named file; a load opens a named file, takes the same
 * fields and ends. A failed save leaves the old file in place, and temporaries of ended saves are
 * removed by the next load or save. The tests also check that the working directory comes back,
 * that ident and under-read mismatches only warn, and that missing, short or damaged files fail
 * without logging an error.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "archive/game_file.h"
#include "archive/gfs.h"
#include "tests/support/archive_test_support.h"

using GameFileTest = ArchiveTest;

namespace {

// Reads the file as a raw GFS archive, without the game-file layer, and returns all its data. A
// file that cannot be opened, a refused Prepare, a failed read or a failed Process gives an empty
// vector. Destroy runs only while an archive is still active, because a failed Process already
// closes it.
std::vector<uint8_t> PlainDataOf(const std::string& path)
{
    std::vector<uint8_t> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return data;
    }
    const bool read = GFS::LoadBlockFromFile(file);
    std::fclose(file);
    if (read && GFS::Process() == 1) {
        data.resize(GFS::RemainingData());
        GFS::Serialize(data.data(), static_cast<uint32_t>(data.size()), 0.0f);
    }
    if (GFS::IsActive()) {
        GFS::Destroy(true);
    }
    return data;
}

}  // namespace

TEST_F(GameFileTest, EmptyGameFileHoldsTheIdentAndEnd)
{
    // The sizes below depend on this: 48 ident bytes plus the 3 of "END" make the 51 bytes of an
    // empty game file.
    ASSERT_EQ(std::strlen(kGameFileIdent), 48u);
    ASSERT_TRUE(BeginSaveGameFile(true, false));
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Empty.Dat"));
    EXPECT_EQ(Cwd(), dir);
    const auto data = PlainDataOf(environment.scripts + "/Empty.Dat");
    ASSERT_EQ(data.size(), 51u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 48), kGameFileIdent);
    EXPECT_EQ(std::string(data.begin() + 48, data.end()), "END");
    EXPECT_FALSE(Exists(environment.scripts + "/Empty.Dat.tmp"));
}

TEST_F(GameFileTest, FieldsRoundTripAndTheDirectoryReturns)
{
    uint32_t saved[3] = {7, 8, 9};
    ASSERT_TRUE(BeginSaveGameFile(true, true));
    GFS::Serialize(saved, sizeof saved, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Table.Dat"));

    // The load starts from "/" but ends back in the fixture's directory, so the game-file calls go
    // to that directory rather than restoring the one they found.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(BeginLoadGameFile("Scripts", "Table.Dat"));
    uint32_t loaded[3] = {};
    GFS::Serialize(loaded, sizeof loaded, 0.0f);
    EXPECT_TRUE(EndLoadGameFile());
    EXPECT_EQ(std::memcmp(saved, loaded, sizeof saved), 0);
    EXPECT_EQ(Cwd(), dir);
    EXPECT_FALSE(Logged("mis-alignment"));
}

TEST_F(GameFileTest, OtherIdentOnlyWarns)
{
    // The image is built with raw GFS so that only the first ident differs; the load still begins,
    // and the mismatch only goes to the log.
    ASSERT_EQ(GFS::Prepare(GFS::kModeSave, false, false, false), 1);
    GFS::SerialIdent("Some other program's game file header, 48 chars", 0.0f);
    GFS::SerialIdent("END", 0.0f);
    ASSERT_EQ(GFS::Process(), 1);
    WriteFile(environment.scripts + "/Other.Dat", std::string(static_cast<const char*>(GFS::Block()), GFS::FileSize()));
    GFS::Destroy(true);

    EXPECT_TRUE(BeginLoadGameFile("Scripts", "Other.Dat"));
    EndLoadGameFile();
    EXPECT_TRUE(Logged("GFS : Ident data mis-alignment : Some other"));
}

TEST_F(GameFileTest, UnderReadWarnsAtTheEnd)
{
    uint32_t field = 5;
    ASSERT_TRUE(BeginSaveGameFile(false, false));
    GFS::Serialize(&field, 4, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Short.Dat"));
    ASSERT_TRUE(BeginLoadGameFile("Scripts", "Short.Dat"));
    // Nothing is read between begin and end, so the saved 4-byte field sits where the end ident is
    // expected; the end logs both warnings and returns false.
    EXPECT_FALSE(EndLoadGameFile());
    const std::string text = LogText();
    EXPECT_NE(text.find("GFS : Ident data mis-alignment"), std::string::npos);
    EXPECT_NE(text.find("GFS : not all data was loaded - possible data miss-alignment"), std::string::npos);
}

TEST_F(GameFileTest, FailedSaveKeepsTheOldFile)
{
    uint32_t field = 5;
    ASSERT_TRUE(BeginSaveGameFile(true, false));
    GFS::Serialize(&field, 4, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Keep.Dat"));
    const std::string before = ReadFile(environment.scripts + "/Keep.Dat");

    // Incompressible data the size of the whole area cannot be compressed into it.
    std::vector<uint8_t> noise(GFS::kDataCapacity - 60);
    uint32_t seed = 1;
    for (uint8_t& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    ASSERT_TRUE(BeginSaveGameFile(true, true));
    GFS::Serialize(noise.data(), static_cast<uint32_t>(noise.size()), 0.0f);
    // Noise filling all but 60 bytes of the data area still overflows once compressed, so the save
    // fails, the earlier Keep.Dat bytes stay and the directory still returns.
    EXPECT_FALSE(EndSaveGameFile("Scripts", "Keep.Dat"));
    EXPECT_EQ(ReadFile(environment.scripts + "/Keep.Dat"), before);
    EXPECT_EQ(Cwd(), dir);
}

TEST_F(GameFileTest, MissingOrTruncatedFilesFailToLoad)
{
    EXPECT_FALSE(BeginLoadGameFile("Scripts", "Nothing.Dat"));
    // A null directory fails like a missing file, and a 12-byte file is shorter than the 20-byte
    // header.
    EXPECT_FALSE(BeginLoadGameFile(nullptr, "Nothing.Dat"));
    WriteFile(environment.scripts + "/Tiny.Dat", std::string(12, '\1'));
    EXPECT_FALSE(BeginLoadGameFile("Scripts", "Tiny.Dat"));
    EXPECT_FALSE(GFS::IsActive());
    // A header whose data size holds no field is a damaged file, not an error that ends the run.
    for (const std::string& header : {std::string(30, '\0'), std::string("\xff\xff\xff\xff") + std::string(40, '\7')}) {
        // The first header is 30 zero bytes, a data size of 0; the second begins with 0xFFFFFFFF.
        // Each must fail the load and leave no archive active, with no error logged.
        WriteFile(environment.scripts + "/Small.Dat", header);
        EXPECT_FALSE(BeginLoadGameFile("Scripts", "Small.Dat"));
        EXPECT_FALSE(GFS::IsActive());
        EXPECT_EQ(FirstLoggedError()[0], '\0') << FirstLoggedError();
    }
    // 0xFFFFFFFF read as a signed size is the −1 in this line.
    EXPECT_TRUE(Logged("GFS : Archive is to small : -1 byte(s), game file is damaged : Small.Dat"));
}

// Markers and fields of version 0 are never gated: a file whose header version is negative
// (a script may set "Version -1") still reads whole, its field in place.
TEST_F(GameFileTest, ANegativeArchiveVersionStillReadsWhole)
{
    uint32_t field = 5;
    ASSERT_TRUE(BeginSaveGameFile(true, false));
    GFS::Serialize(&field, 4, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Signed.Dat"));
    std::string bytes = ReadFile(environment.scripts + "/Signed.Dat");
    // This turns the stored version 1.0 into −1.0 without touching the data, so the data sum still
    // matches.
    bytes[7] = static_cast<char>(bytes[7] ^ 0x80);  // the version's sign bit
    WriteFile(environment.scripts + "/Signed.Dat", bytes);
    ASSERT_TRUE(BeginLoadGameFile("Scripts", "Signed.Dat"));
    uint32_t read = 0;
    GFS::Serialize(&read, 4, 0.0f);
    EXPECT_TRUE(EndLoadGameFile());
    EXPECT_EQ(read, field);
}

namespace {

// Forks a child that exits at once and waits for it, so the id returned belongs to a process that
// has ended.
long EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

}  // namespace

// A save killed midway leaves "FILE.tmp<pid>"; the next load or save of the file removes it,
// and a temporary of a process still running stays.
TEST_F(GameFileTest, TemporariesOfEndedSavesGoOnTheNextLoadOrSave)
{
    uint32_t field = 5;
    ASSERT_TRUE(BeginSaveGameFile(true, false));
    GFS::Serialize(&field, 4, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Kept.Dat"));
    const std::string dead = std::to_string(EndedProcessId());
    // The test process's parent is still running, so its temporary must survive.
    const std::string living = std::to_string(static_cast<long>(getppid()));
    // Kept.Dat exists and is loaded, while New.Dat does not and is saved, so both the load and the
    // save paths are checked.
    for (const char* name : {"Kept.Dat", "New.Dat"}) {
        SCOPED_TRACE(name);
        const std::string base = environment.scripts + "/" + name;
        WriteFile(base + ".tmp" + dead, "partial");
        WriteFile(base + ".tmp" + living, "partial");
        if (std::string(name) == "Kept.Dat") {
            ASSERT_TRUE(BeginLoadGameFile("Scripts", name));
            GFS::Serialize(&field, 4, 0.0f);
            EXPECT_TRUE(EndLoadGameFile());
        } else {
            ASSERT_TRUE(BeginSaveGameFile(true, false));
            ASSERT_TRUE(EndSaveGameFile("Scripts", name));
        }
        EXPECT_FALSE(Exists(base + ".tmp" + dead));
        EXPECT_TRUE(Exists(base + ".tmp" + living));
    }
}
