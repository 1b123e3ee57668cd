/*
 * Checks the Win32 registry calls as run on a POSIX host, where keys from several roots live in
 * one text store file under the test's config directory. Each test starts from FreshPlatform on
 * its own temporary directory, and TearDown drops the in-memory registry. A
 * PlatformResetRegistryForTesting in mid-test therefore makes the next call reload the file, as a
 * new process would. The tests cover round trips through a forked child, case-insensitive names,
 * bounded reads and access rights, deletion rules, setting damaged stores aside, path
 * normalisation, leftover temporaries, and skipping rewrites when nothing changed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/registry.h"
#include "tests/support/platform_test_support.h"

namespace {

// Creates or opens the key with full access and returns null on any failure, so callers need test
// only the handle; the disposition is requested but never looked at.
HKEY CreateKey(HKEY root, const char* path)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

// Stores text as REG_SZ with its terminating NUL counted, so "0123456789" occupies 11 bytes; the
// read-back sizes in the tests rely on that count.
LONG SetString(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

// SetUp points the platform at a fresh dir_, and TearDown drops the registry's in-memory state so
// nothing carries into the next test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { FreshPlatform(dir_); }
    void TearDown() override { PlatformResetRegistryForTesting(); }
    // This is the store path the tests plant and inspect; the read-back checks show the registry
    // uses this same file.
    std::string StoreFile() const { return dir_.File("config/registry.txt"); }
    TempDir dir_;
};

// The child writes through its own copy of the registry and reports success only through its exit
// status, so every value the parent reads must have gone through the store file's text form.
TEST_F(RegistryTest, ValuesPersistAcrossProcesses)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child leaves by _exit, so the forked copy of the test process never runs gtest's
    // teardown or static destructors a second time.
    if (child == 0) {
        HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery\\Velnor");
        bool ok = key != nullptr;
        const uint32_t count = 0x12345678;
        const BYTE blob[5] = {0, 1, 0xFE, '"', '\n'};
        // The string carries a backslash, double quotes, a newline and a byte above 0x7F, and the
        // quoted text form in the store has to bring each back unchanged.
        ok = ok && SetString(key, "Path", "C:\\Games \"x\"\n\xA3") == ERROR_SUCCESS;
        ok =
            ok && RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4) == ERROR_SUCCESS;
        ok = ok && RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof(blob)) == ERROR_SUCCESS;
        ok = ok && RegCloseKey(key) == ERROR_SUCCESS;
        // The empty key has no values, so this checks that a bare key also survives the trip
        // through the file.
        HKEY extension = CreateKey(HKEY_CLASSES_ROOT, ".Quib");  // stays empty
        ok = ok && extension != nullptr && RegCloseKey(extension) == ERROR_SUCCESS;
        HKEY type = CreateKey(HKEY_CLASSES_ROOT, "Thornquillery.Velnor.QuibFile");
        // A null value name sets the key's default value, which is read back below under the empty
        // name "".
        ok = ok && SetString(type, nullptr, "Script") == ERROR_SUCCESS;
        RegCloseKey(type);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // The parent asserts a normal exit with status 0 before reading anything, so a failed write in
    // the child shows up here and not later as a missing value.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Without this reset the open below could be answered from memory rather than from the file
    // the child wrote.
    PlatformResetRegistryForTesting();  // this process reads the file afresh
    HKEY key = nullptr;
    // The path's case differs from the one written, and the value name "path" below is also in a
    // different case, so both lookups must ignore case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\thornquillery\\VELNOR", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[64];
    DWORD type = 0;
    DWORD size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The reported size includes the NUL, which is the strlen + 1 that SetString stored.
    EXPECT_EQ(size, std::strlen("C:\\Games \"x\"\n\xA3") + 1);
    EXPECT_STREQ(text, "C:\\Games \"x\"\n\xA3");

    uint32_t count = 0;
    size = sizeof(count);
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(count, 0x12345678u);

    // The buffer holds 8 bytes but only 5 were stored, so the returned size, not the buffer, has
    // to say how long the blob is.
    BYTE blob[8] = {};
    size = sizeof(blob);
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(blob, "\0\1\xFE\"\n", 5), 0);
    RegCloseKey(key);

    HKEY extension = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".quib", 0, KEY_READ, &extension), ERROR_SUCCESS);
    RegCloseKey(extension);
    HKEY progId = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Thornquillery.Velnor.QuibFile", 0, KEY_READ, &progId), ERROR_SUCCESS);
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(progId, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Script");
    RegCloseKey(progId);
    // The roots stay apart.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ".Quib", 0, KEY_READ, &extension), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ReadsAreBoundedAndAccessIsChecked)
{
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery\\Velnor");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetString(key, "Path", "0123456789"), ERROR_SUCCESS);

    char small[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof(small);
    DWORD type = 0;
    // The 4-byte buffer cannot hold 11 bytes, so the call reports ERROR_MORE_DATA, sets size to
    // the needed 11 and leaves the buffer as it was.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(small[0], 'x');  // nothing was copied
    size = 0;
    // Null data with a size pointer is a size query, so it succeeds even though size came in as 0.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 11u);
    // A data buffer without a size pointer is refused, because the call would not know how much it
    // may write.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
              ERROR_INVALID_PARAMETER);
    // A missing value is reported as not found even when the call only asks for the size.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Thornquillery\\Velnor", 0, KEY_READ, &readOnly),
              ERROR_SUCCESS);
    // The handle was opened with KEY_READ, so writes through it are refused.
    EXPECT_EQ(SetString(readOnly, "Path", "changed"), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    // Once the handle is closed it is refused everywhere, for a second close and for writes alike.
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);  // closed twice
    EXPECT_EQ(SetString(readOnly, "Path", "after close"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &readOnly), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the out-handle null rather than stale.
    EXPECT_EQ(readOnly, nullptr);
}

TEST_F(RegistryTest, DeletingKeysAndValues)
{
    HKEY parent = CreateKey(HKEY_LOCAL_MACHINE, "Software\\A");
    HKEY child = CreateKey(HKEY_LOCAL_MACHINE, "Software\\A\\B");
    // The name "A!" starts with the same text as "A", so deleting A must remove only A and its
    // subtree and not every path sharing that prefix.
    HKEY neighbour = CreateKey(HKEY_LOCAL_MACHINE, "Software\\A!");
    ASSERT_TRUE(parent != nullptr && child != nullptr && neighbour != nullptr);
    ASSERT_EQ(SetString(child, "v", "1"), ERROR_SUCCESS);
    // The value was set as "v", so deleting "V" shows value names match without regard to case;
    // the second delete then finds nothing.
    EXPECT_EQ(RegDeleteValueA(child, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(child, "V"), ERROR_FILE_NOT_FOUND);
    // A still holds subkey B, so deleting it is refused.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\A"), ERROR_ACCESS_DENIED);  // has a subkey
    // The subkey is named relative to the open parent handle, and in lower case.
    EXPECT_EQ(RegDeleteKeyA(parent, "b"), ERROR_SUCCESS);
    // A handle whose key has been deleted becomes invalid; writing through it does not bring the
    // key back.
    EXPECT_EQ(SetString(child, "v", "gone"), ERROR_INVALID_HANDLE);  // the key went while open
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\A"), ERROR_SUCCESS);
    HKEY probe = nullptr;
    // The prefix-sharing neighbour must outlive the deletion of A.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\A!", 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
    RegCloseKey(parent);
    RegCloseKey(child);
    RegCloseKey(neighbour);
}

TEST_F(RegistryTest, DamagedStoreIsKeptAsideAndReplacedByAnEmptyOne)
{
    // The contents are an unterminated string, a value before any section, an unknown root, a
    // two-digit dword where the orphan line has eight, a non-hex digit and plain garbage.
    const char* damaged[] = {
        "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"Path\"=sz:\"unterminated\n",
        "\"Orphan\"=dword:00000001\n",
        "[HKEY_NOWHERE\\Software]\n",
        "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"N\"=dword:12\n",
        "[HKEY_LOCAL_MACHINE\\Software\\X]\n\"B\"=hex:0g\n",
        "\x01\x02\xFF garbage",
    };
    for (const char* contents : damaged) {
        // The reset makes each pass load the planted file afresh instead of reusing the previous
        // pass's registry.
        PlatformResetRegistryForTesting();
        dir_.Write("config/registry.txt", contents);
        // Removing the earlier .bad keeps the plain name free; otherwise a numbered name would be
        // chosen, as a later test shows.
        std::remove((StoreFile() + ".bad").c_str());
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        // The first entry's section is Software\X, so a not-found result shows the damaged store
        // was dropped whole rather than partly loaded.
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
            << contents;
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("registry.txt.bad"), std::string::npos) << message;
        // The set-aside copy must match the damaged contents byte for byte.
        EXPECT_EQ(dir_.Read("config/registry.txt.bad"), contents);

        key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Fresh");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(SetString(key, "Name", "new"), ERROR_SUCCESS);
        RegCloseKey(key);
        // The replacement store is written at the usual name and holds only the new key.
        EXPECT_NE(dir_.Read("config/registry.txt").find("\"Name\"=sz:\"new\""), std::string::npos);
        EXPECT_EQ(dir_.Read("config/registry.txt.bad"), contents);  // never overwritten
    }
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFilesAndFailuresAreReported)
{
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetString(key, "A", "1"), ERROR_SUCCESS);
    // After one write the config directory must hold only the store itself, with no temporary file
    // left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("config"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A configuration directory that cannot be made: the change is reported as failed.
    RegCloseKey(key);
    PlatformResetRegistryForTesting();
    // A regular file named "blocker" makes blocker/config impossible to create, so making the
    // directory fails with ENOTDIR.
    dir_.Write("blocker", "a file where a directory should be");
    // The reset above comes first, so the registry picks up this config directory when it next
    // starts.
    setenv("QUORVEX_CONFIG_DIR", dir_.File("blocker/config").c_str(), 1);
    testing::internal::CaptureStderr();
    key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery");
    const std::string message = testing::internal::GetCapturedStderr();
    // Creating a key has to persist the store, so CreateKey gets null when the write fails.
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(message.find("cannot write the registry store"), std::string::npos);
    // The cause is the one that stopped the write, not what the clean-up met afterwards.
    EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
}

TEST_F(RegistryTest, KeyPathsAreNormalisedSoTheStoreReadsBackWhatItWrote)
{
    // In the file each separator is written "\\"; here two stand together and one ends the key.
    dir_.Write("config/registry.txt",
               R"([HKEY_LOCAL_MACHINE\\Software\\\\Thornquillery\\Velnor\\]
"Path"=sz:"/base"
)");
    // The open succeeds even though the file names the key with a doubled separator and a trailing
    // one.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Thornquillery\\Velnor", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Other", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string written = dir_.Read("config/registry.txt");
    // On rewrite the header has single separators and no trailing one, so later loads see the same
    // key path.
    EXPECT_NE(written.find(R"([HKEY_LOCAL_MACHINE\\Software\\Thornquillery\\Velnor])"), std::string::npos) << written;
    EXPECT_EQ(written.find(R"(\\])"), std::string::npos) << written;

    // The next start reads it back, nothing set aside.
    PlatformResetRegistryForTesting();
    testing::internal::CaptureStderr();
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Thornquillery\\Velnor", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[32] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "/base");
    RegCloseKey(key);
    // Silence on stderr and no .bad file together show that the rewritten store parsed without
    // complaint.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".bad"));
}

TEST_F(RegistryTest, EveryDamagedStoreIsKeptAndTheMessageTellsTheTruth)
{
    // A directory sits at the plain .bad name, so a damaged store cannot go there and numbered
    // names are used instead.
    std::filesystem::create_directories(StoreFile() + ".bad");  // the first name is taken
    for (int i = 0; i < 2; ++i) {
        PlatformResetRegistryForTesting();
        const std::string contents = "damaged " + std::to_string(i);
        dir_.Write("config/registry.txt", contents);
        testing::internal::CaptureStderr();
        HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Fresh");
        const std::string message = testing::internal::GetCapturedStderr();
        ASSERT_NE(key, nullptr);
        RegCloseKey(key);
        // The first pass keeps .bad.1; on the second pass .bad.1 is taken, so it keeps .bad.2, and
        // the message must name the file actually used.
        const std::string kept = "registry.txt.bad." + std::to_string(i + 1);
        EXPECT_NE(message.find(kept), std::string::npos) << message;
        EXPECT_EQ(dir_.Read("config/" + kept), contents);
    }
}

TEST_F(RegistryTest, LeftoverTemporariesGoAndAnUnchangedStoreIsNotRewritten)
{
    // The child exits at once, so its pid belongs to a process that no longer runs; a temporary
    // named after it looks like one a dead writer left behind.
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::string leftover = "config/registry.txt.tmp" + std::to_string(static_cast<long>(child));
    dir_.Write(leftover, "half a store");

    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery");
    ASSERT_NE(key, nullptr);
    // By the time the first key is created, the leftover temporary has been removed.
    EXPECT_FALSE(std::filesystem::exists(dir_.File(leftover)));
    ASSERT_EQ(SetString(key, "A", "1"), ERROR_SUCCESS);
    // A real write replaces the store with a new file, as the changed inode after "2" shows, so an
    // unchanged inode means nothing was written.
    struct stat before {};
    ASSERT_EQ(stat(StoreFile().c_str(), &before), 0);
    // Setting what is already there, or creating a key that exists, writes nothing.
    EXPECT_EQ(SetString(key, "A", "1"), ERROR_SUCCESS);
    HKEY again = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery");
    RegCloseKey(again);
    struct stat after {};
    ASSERT_EQ(stat(StoreFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(SetString(key, "A", "2"), ERROR_SUCCESS);
    ASSERT_EQ(stat(StoreFile().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    RegCloseKey(key);

    // A new process with the same store writes nothing either.
    PlatformResetRegistryForTesting();
    key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Thornquillery");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(SetString(key, "A", "2"), ERROR_SUCCESS);
    struct stat reloaded {};
    ASSERT_EQ(stat(StoreFile().c_str(), &reloaded), 0);
    EXPECT_EQ(reloaded.st_ino, after.st_ino);
    RegCloseKey(key);
}

}  // namespace
