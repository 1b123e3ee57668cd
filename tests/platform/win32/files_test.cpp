/*
 * Checks the file layer that maps Windows-style paths onto a case-sensitive POSIX tree. Lookups
 * ignore case and accept both separators, new names keep their own case under existing
 * directories, and text mode drops only the CR of a CRLF pair. Process locks, special files and
 * the find, attribute, directory, rename and remove calls give Windows-like results. The fixture
 * changes into a fresh temporary directory holding three files, so every relative path resolves
 * there, and returns to the previous directory in TearDown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <set>
#include <string>

#include "platform/win32/files.h"
#include "tests/support/platform_test_support.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.Path().empty());
        // The previous directory is saved before the change, so TearDown can return to it.
        ASSERT_NE(getcwd(previous_, sizeof(previous_)), nullptr);
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
        dir_.Write("data/system/startup.dat", "startup");
        dir_.Write("Data2/Mixed/File.TXT", "mixed");
        dir_.Write("text/crlf.txt", "one\r\ntwo\r\n\rthree\r");
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

    std::string ReadAll(const char* path, const char* mode)
    {
        // A failed open becomes "<missing>", so missing files compare as ordinary strings in the
        // expectations.
        FILE* file = PlatformOpenFile(path, mode);
        if (file == nullptr) {
            return "<missing>";
        }
        std::string text;
        int c = 0;
        while ((c = std::fgetc(file)) != EOF) {
            text.push_back(static_cast<char>(c));
        }
        std::fclose(file);
        return text;
    }

    TempDir dir_;
    char previous_[4096];
};

// A lock holds against every other taker, another open in this process too; a directory is
// locked as itself, with nothing created in it.
TEST_F(FilesTest, ALockOnAFileOrADirectoryIsHeldForTheProcess)
{
    for (const char* path : {"data/system/lock.txt", "data/system"}) {
        SCOPED_TRACE(path);
        // The first call takes the lock; a second call from the same process reports it as already
        // held.
        EXPECT_EQ(PlatformLockFileForProcess(path), kLockTaken);
        EXPECT_EQ(PlatformLockFileForProcess(path), kLockHeld);
    }
    EXPECT_EQ(PlatformLockFileForProcess("missing/lock.txt"), kLockUnavailable);
    // Locking the directory "data/system" creates nothing inside it.
    EXPECT_FALSE(access("data/system/system", F_OK) == 0);
}

// For reading only a regular file is opened, and a pipe never holds the open (it would wait
// for a writer); writing is left as it was.
TEST_F(FilesTest, ReadingOpensOnlyRegularFilesAndNeverWaits)
{
    // A FIFO with no writer, where a plain open for reading would block.
    ASSERT_EQ(mkfifo("data/system/pipe.dat", 0600), 0);
    const struct {
        const char* path;
        int error;  // 0: opens
        bool special;
    } cases[] = {
        {"Data\\System\\StartUp.dat", 0, false},    {"data/system", EISDIR, false},
        {"data/system/pipe.dat", EINVAL, true},     {"/dev/null", EINVAL, true},
        {"data/system/missing.dat", ENOENT, false},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"rb", "r", "rt"}) {
            SCOPED_TRACE(std::string(c.path) + " " + mode);
            // errno is cleared first, so the check sees only what this open set.
            errno = 0;
            FILE* file = PlatformOpenFile(c.path, mode);
            EXPECT_EQ(file != nullptr, c.error == 0);
            if (file != nullptr) {
                std::fclose(file);
            }
            if (c.error != 0) {
                // A directory gives EISDIR, the pipe and /dev/null give EINVAL, and a missing file
                // gives ENOENT.
                EXPECT_EQ(errno, c.error);
            }
        }
        EXPECT_EQ(PlatformIsSpecialFile(c.path), c.special) << c.path;
    }
    EXPECT_EQ(ReadAll("data/system/startup.dat", "rb"), "startup");
    // Opening a special file for writing still succeeds.
    FILE* sink = PlatformOpenFile("/dev/null", "wb");
    EXPECT_NE(sink, nullptr);
    if (sink != nullptr) {
        std::fclose(sink);
    }
}

TEST_F(FilesTest, LookupMatchesCaseAndBothSeparators)
{
    struct Case {
        const char* path;
        const char* contents;
    };
    // Doubled separators and "." or ".." segments resolve like single ones; a missing directory or
    // file gives "<missing>".
    const Case cases[] = {
        {"data/system/startup.dat", "startup"},
        {"Data\\System\\StartUp.dat", "startup"},
        {"DATA/system\\STARTUP.DAT", "startup"},
        {"data//system\\\\startup.dat", "startup"},
        {"./Data/./System/../system/startup.dat", "startup"},
        {"data2/mixed/file.txt", "mixed"},
        {"Data\\Missing\\startup.dat", "<missing>"},
        {"Data\\System\\Nope.dat", "<missing>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.path, "rb"), c.contents) << c.path;
    }
    // An absolute host prefix followed by backslashed, miscased segments still resolves.
    const std::string absolute = dir_.Path() + "\\DATA\\System\\startup.DAT";
    EXPECT_EQ(ReadAll(absolute.c_str(), "rb"), "startup");
}

TEST_F(FilesTest, NewFilesKeepTheirCaseUnderExistingDirectories)
{
    // "DATA\System" matches the existing "data/system", while the new file keeps the case
    // "Graphics.cfg".
    FILE* file = PlatformOpenFile("DATA\\System\\Graphics.cfg", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("cfg", file);
    std::fclose(file);
    EXPECT_EQ(dir_.Read("data/system/Graphics.cfg"), "cfg");

    char resolved[MAX_PATH];
    ASSERT_TRUE(PlatformResolvePath("DATA\\System\\Graphics.cfg", resolved, sizeof(resolved)));
    // The resolved path uses the directories' stored case and forward slashes.
    EXPECT_STREQ(resolved, "data/system/Graphics.cfg");
    char tiny[8];
    // The result needs 25 bytes with its terminator, so an 8-byte buffer gives false and is left
    // empty.
    EXPECT_FALSE(PlatformResolvePath("DATA\\System\\Graphics.cfg", tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");
}

TEST_F(FilesTest, TextModeDropsTheCarriageReturnOfCrLfOnly)
{
    // A lone CR, before "three" and at the end, is kept; "r" and "rt" behave alike.
    EXPECT_EQ(ReadAll("TEXT\\crlf.txt", "r"), "one\ntwo\n\rthree\r");
    EXPECT_EQ(ReadAll("TEXT\\crlf.txt", "rt"), "one\ntwo\n\rthree\r");
    EXPECT_EQ(ReadAll("TEXT\\crlf.txt", "rb"), "one\r\ntwo\r\n\rthree\r");

    // Positions are those of the file, as on the platform: the size counts the CRs.
    FILE* file = PlatformOpenFile("text/crlf.txt", "r");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
    // "one\r\ntwo\r\n\rthree\r" is 17 bytes: 3+2, 3+2, 1, 5, 1.
    EXPECT_EQ(std::ftell(file), 17);
    std::rewind(file);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
    EXPECT_STREQ(line, "one\n");
    std::fclose(file);
}

TEST_F(FilesTest, FindFirstMatchesWildcardsWithoutCase)
{
    dir_.Write("data/system/Main.dat", "");
    dir_.Write("data/system/readme.txt", "");
    _finddata_t data;
    std::set<std::string> names;
    // The upper-case pattern matches both ".dat" files regardless of case but not readme.txt, and
    // names come back in their stored case.
    intptr_t handle = _findfirst("DATA\\SYSTEM\\*.DAT", &data);
    ASSERT_NE(handle, -1);
    do {
        names.insert(data.name);
    } while (_findnext(handle, &data) == 0);
    EXPECT_EQ(_findclose(handle), 0);
    EXPECT_EQ(names, (std::set<std::string>{"Main.dat", "startup.dat"}));

    handle = _findfirst("data/system/st?rtup.*", &data);
    ASSERT_NE(handle, -1);
    EXPECT_STREQ(data.name, "startup.dat");
    // 7 bytes, the length of "startup".
    EXPECT_EQ(data.size, 7u);
    EXPECT_EQ(data.attrib & _A_SUBDIR, 0u);
    EXPECT_EQ(_findnext(handle, &data), -1);
    EXPECT_EQ(_findclose(handle), 0);
    EXPECT_EQ(_findclose(handle), -1);  // a closed handle is not closed twice

    // A pattern without wildcards matches the directory itself, which is flagged _A_SUBDIR.
    handle = _findfirst("Data", &data);
    ASSERT_NE(handle, -1);
    EXPECT_NE(data.attrib & _A_SUBDIR, 0u);
    _findclose(handle);

    EXPECT_EQ(_findfirst("data/system/*.none", &data), -1);
    EXPECT_EQ(_findfirst("nowhere/*", &data), -1);
    // A handle that was never returned fails with -1.
    EXPECT_EQ(_findnext(12345, &data), -1);
}

TEST_F(FilesTest, AttributesDirectoriesAndWorkingDirectory)
{
    EXPECT_EQ(GetFileAttributesA("DATA\\SYSTEM\\STARTUP.DAT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(GetFileAttributesA("Data\\System"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA("Data\\System") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA("Data\\Nothing"), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(CreateDirectoryA("DATA\\Scripts", nullptr));
    EXPECT_FALSE(CreateDirectoryA("data\\scripts", nullptr));  // exists under another case
    EXPECT_NE(GetFileAttributesA("data/Scripts") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(_mkdir("data\\Sound"), 0);
    EXPECT_NE(_mkdir("missing\\deeper"), 0);  // one level only

    ASSERT_EQ(_chdir("DATA\\SYSTEM"), 0);
    char cwd[MAX_PATH];
    ASSERT_NE(_getcwd(cwd, sizeof(cwd)), nullptr);
    // The working directory is reported in its stored case with forward slashes.
    EXPECT_EQ(std::string(cwd), dir_.Path() + "/data/system");
    EXPECT_EQ(_chdir("..\\..\\Nowhere"), -1);
    char small[4];
    // Four bytes cannot hold the path, so _getcwd returns null.
    EXPECT_EQ(_getcwd(small, sizeof(small)), nullptr);

    ASSERT_EQ(_chdir(dir_.Path().c_str()), 0);
    // Both names are matched without regard to case, and the new file keeps the case
    // "Renamed.dat".
    EXPECT_EQ(PlatformRenameFile("DATA\\System\\StartUp.dat", "data\\system\\Renamed.dat"), 0);
    EXPECT_EQ(dir_.Read("data/system/Renamed.dat"), "startup");
    // Removal also matches the name without regard to case.
    EXPECT_EQ(PlatformRemoveFile("DATA\\SYSTEM\\RENAMED.DAT"), 0);
    EXPECT_EQ(GetFileAttributesA("data/system/Renamed.dat"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
