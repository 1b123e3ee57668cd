/*
 * Checks the atomic file helpers in a real temporary directory: whole-file replacement, error
 * codes on failure, skipping writes of unchanged contents, keeping damaged copies under free
 * names, and removing temporaries left by ended processes. The helpers list a directory's names so
 * a test can see leftovers beside the target, read a file's inode to tell an in-place file from a
 * renamed one, and produce the pid of a reaped child. With that pid a temporary can be tagged with
 * a process that is no longer running.
 */
#include "platform/win32/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/platform_test_support.h"

namespace {

namespace fs = std::filesystem;

// The pid of a process that has ended and been reaped.
long DeadPid()
{
    // The child exits at once and waitpid reaps it, so the returned pid belongs to no running
    // process.
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

// Joins every entry name with single spaces, in directory order, so a stray temporary shows up in
// the string.
std::string Names(const TempDir& dir)
{
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (!names.empty()) {
            names += ' ';
        }
        names += entry.path().filename().string();
    }
    return names;
}

ino_t Inode(const std::string& path)
{
    struct stat info {};
    // Yields 0 when stat fails, as for a missing file.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(AtomicFileTest, ReplacesWholeFilesAndLeavesNothingBeside)
{
    TempDir dir;
    const std::string path = dir.File("data.bin");
    ASSERT_TRUE(AtomicWriteFile(path.c_str(), "first", 5));
    ASSERT_TRUE(AtomicWriteFile(path.c_str(), "second", 6));
    EXPECT_EQ(dir.Read("data.bin"), "second");
    // A null buffer of length zero leaves an empty file rather than failing.
    EXPECT_TRUE(AtomicWriteFile(path.c_str(), nullptr, 0));
    EXPECT_EQ(dir.Read("data.bin"), "");
    // Three replacements leave only the target: no temporary stays beside it.
    EXPECT_EQ(Names(dir), "data.bin");
}

TEST(AtomicFileTest, AFailedWriteKeepsTheOldFileAndNamesTheRealCause)
{
    TempDir dir;
    dir.Write("plain", "a file where a directory should be");
    int error = 0;
    // The parent "plain" is a regular file, so the write fails before any rename, and the
    // out-parameter carries ENOTDIR from that step.
    EXPECT_FALSE(AtomicWriteFile(dir.File("plain/inside").c_str(), "x", 1, &error));
    EXPECT_EQ(error, ENOTDIR);

    // The target is a directory: the rename fails and the temporary goes.
    fs::create_directories(dir.File("taken/sub"));
    EXPECT_FALSE(AtomicWriteFile(dir.File("taken").c_str(), "x", 1, &error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(Names(dir).find(".tmp"), std::string::npos) << Names(dir);
}

TEST(AtomicFileTest, AnUnchangedFileIsNotWrittenAgain)
{
    TempDir dir;
    const std::string path = dir.File("cfg");
    bool changed = false;
    ASSERT_TRUE(AtomicWriteFileIfChanged(path.c_str(), "abc", 3, &changed));
    EXPECT_TRUE(changed);
    const ino_t before = Inode(path);
    ASSERT_TRUE(AtomicWriteFileIfChanged(path.c_str(), "abc", 3, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(Inode(path), before);  // a rename would give a new inode
    ASSERT_TRUE(AtomicWriteFileIfChanged(path.c_str(), "abd", 3, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(dir.Read("cfg"), "abd");
}

TEST(AtomicFileTest, EveryDamagedCopyIsKept)
{
    TempDir dir;
    const std::string path = dir.File("store.txt");
    // The directory at ".bad.1" takes that name, so the copies go to ".bad", then ".bad.2", then
    // ".bad.3".
    fs::create_directories(dir.File("store.txt.bad.1"));  // a name taken by something else
    const char* expected[] = {"store.txt.bad", "store.txt.bad.2", "store.txt.bad.3"};
    for (int i = 0; i < 3; ++i) {
        dir.Write("store.txt", "damaged " + std::to_string(i));
        char kept[4096];
        ASSERT_TRUE(KeepDamagedFile(path.c_str(), kept, sizeof kept)) << i;
        EXPECT_EQ(std::string(kept), dir.File(expected[i]));
        // The damaged file is moved away, not copied, so the original path is gone.
        EXPECT_FALSE(fs::exists(path));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dir.Read(expected[i]), "damaged " + std::to_string(i));
    }

    int error = 0;
    char kept[16];
    // A missing source gives false, ENOENT and an emptied output buffer.
    EXPECT_FALSE(KeepDamagedFile(dir.File("missing").c_str(), kept, sizeof kept, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_STREQ(kept, "");
}

TEST(AtomicFileTest, TemporariesOfEndedProcessesAreRemoved)
{
    TempDir dir;
    const std::string path = dir.File("registry.txt");
    // Temporaries are named as the target plus ".tmp" plus a pid.
    const std::string dead = "registry.txt.tmp" + std::to_string(DeadPid());
    const std::string mine = "registry.txt.tmp" + std::to_string(static_cast<long>(getpid()));
    const std::string parent = "registry.txt.tmp" + std::to_string(static_cast<long>(getppid()));
    for (const std::string& name :
         {dead, mine, parent, std::string("registry.txt.tmp"), std::string("registry.txt.tmpx1"),
          std::string("other.txt.tmp1"), std::string("registry.txt")}) {
        dir.Write(name, "x");
    }
    // Exactly two go: the dead pid's temporary and the bare ".tmp". This process's and its
    // parent's are live, "tmpx1" has no numeric pid, and "other.txt.tmp1" belongs to another
    // target.
    EXPECT_EQ(RemoveStaleTemporaries(path.c_str()), 2);
    EXPECT_FALSE(fs::exists(dir.File(dead)));
    EXPECT_FALSE(fs::exists(dir.File("registry.txt.tmp")));
    for (const std::string& name : {mine, parent, std::string("registry.txt.tmpx1"), std::string("other.txt.tmp1"),
                                    std::string("registry.txt")}) {
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    }
}

}  // namespace
