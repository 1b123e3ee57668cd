/*
 * Tests the engine's per-application registry store and its file-type registration. Values are
 * written and read back by type; reads are bounded by the caller's buffer and leave it untouched
 * on failure; a stored Path value picks the base directory when the next engine is built; and with
 * no usable application name every store call fails. ClassesValue reads a key's default value
 * straight from the classes root, so file-type keys are checked without going through the engine.
 */
#include <cstring>

#include "platform/win32/registry.h"
#include "tests/support/engine_fixture.h"

namespace engine_test {
namespace {

using EngineRegistry = EngineFixture;

// The default value of a key under the classes root, or "<none>" when the key is missing.
std::string ClassesValue(const char* keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "<none>";
    }
    char text[1024] = {};
    // One byte is held back so the zero-filled buffer stays terminated even when the value fills
    // the rest.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // A key that exists but has no readable default value gives "<empty>", which tells it apart
    // from a missing key.
    return result == ERROR_SUCCESS ? std::string(text) : std::string("<empty>");
}

TEST_F(EngineRegistry, FreshStoreGetsThePathAndValuesRoundTrip)
{
    GameEngine* engine = MakeEngine();
    char path[MAX_PATH] = {};
    // A new store already holds Path, set to the start-up directory.
    ASSERT_TRUE(engine->GetRegistryString("Path", path));
    EXPECT_EQ(std::string(path), root_.string());
    EXPECT_EQ(std::string(engine->appPath->directory), root_.string());

    EXPECT_TRUE(engine->SetRegistryFloat("GFS-Version", 1.5f));
    char text[64] = {};
    ASSERT_TRUE(engine->GetRegistryString("GFS-Version", text, sizeof text));
    // The float is stored as text with six decimals, so it reads back both as a string and as a
    // float.
    EXPECT_STREQ(text, "1.500000");
    float value = 0.0f;
    EXPECT_TRUE(engine->GetRegistryFloat("GFS-Version", &value));
    EXPECT_FLOAT_EQ(value, 1.5f);

    // The full 32-bit value comes back unchanged.
    EXPECT_TRUE(engine->SetRegistryDword("Count", 0xA1B2C3D4u));
    uint32_t dword = 0;
    EXPECT_TRUE(engine->GetRegistryDword("Count", &dword));
    EXPECT_EQ(dword, 0xA1B2C3D4u);

    // A read of another type fails and leaves the output alone.
    EXPECT_TRUE(engine->SetRegistryDword("Path", 7));
    std::strcpy(path, "kept");
    EXPECT_FALSE(engine->GetRegistryString("Path", path));
    EXPECT_STREQ(path, "kept");

    // A null name, null data or a zero length is refused.
    EXPECT_FALSE(engine->SetRegistryString(nullptr, "x"));
    EXPECT_FALSE(engine->SetRegistryString("x", nullptr));
    EXPECT_FALSE(engine->SetRegistryBinary("Blob", nullptr, 4));
    EXPECT_FALSE(engine->SetRegistryBinary("Blob", "abc", 0));
}

TEST_F(EngineRegistry, ReadsAreBoundedByTheCallersBuffer)
{
    GameEngine* engine = MakeEngine();
    uint8_t stored[16];
    for (int i = 0; i < 16; ++i) {
        stored[i] = static_cast<uint8_t>(i + 1);
    }
    ASSERT_TRUE(engine->SetRegistryBinary("Blob", stored, sizeof stored));

    uint8_t small[8 + 8];
    std::memset(small, 0xEE, sizeof small);
    // Only 8 bytes are offered for 16 stored, so the read fails instead of cutting the value
    // short, and the 0xEE fill shows that no byte was written.
    uint32_t size = 8;
    EXPECT_FALSE(engine->GetRegistryBinary("Blob", small, &size));
    for (uint8_t byte : small) {
        EXPECT_EQ(byte, 0xEE);
    }
    uint8_t room[32] = {};
    size = sizeof room;
    ASSERT_TRUE(engine->GetRegistryBinary("Blob", room, &size));
    // On success the size is set to the stored length, not left at the buffer size.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::memcmp(room, stored, 16), 0);

    // A text longer than the caller's buffer is not read.
    ASSERT_TRUE(engine->SetRegistryString("Long", "0123456789"));
    char shortText[8] = "kept";
    // Ten characters and a terminator need 11 bytes: the 8-byte buffer is refused and keeps its
    // text, while 11 bytes is enough.
    EXPECT_FALSE(engine->GetRegistryString("Long", shortText, sizeof shortText));
    EXPECT_STREQ(shortText, "kept");
    char fits[11] = {};
    EXPECT_TRUE(engine->GetRegistryString("Long", fits, sizeof fits));
    EXPECT_STREQ(fits, "0123456789");
}

TEST_F(EngineRegistry, StoredPathNamingAnotherDirectoryBecomesTheBase)
{
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    {
        GameEngine* engine = MakeEngine();
        // The first engine writes Path, and the second reads it while it is built.
        ASSERT_TRUE(engine->SetRegistryString("Path", other.c_str()));
        DestroyEngine();
    }
    GameEngine* engine = MakeEngine();
    EXPECT_EQ(std::string(engine->appPath->directory), other.string());
    // Only the app path moves: defaultPath and the working directory stay at the start-up
    // directory.
    EXPECT_EQ(std::string(engine->defaultPath->directory), root_.string());
    EXPECT_EQ(Cwd(), root_.string());

    // A stored path that names nothing leaves the base at the start-up directory.
    ASSERT_TRUE(engine->SetRegistryString("Path", (root_ / "gone").c_str()));
    DestroyEngine();
    engine = MakeEngine();
    EXPECT_EQ(std::string(engine->appPath->directory), root_.string());
}

TEST_F(EngineRegistry, WithoutAnApplicationNameNothingIsStored)
{
    const std::string longName(40, 'n');
    // A null name and a 40-character name are both refused, leaving the application name empty.
    for (const char* name : {static_cast<const char*>(nullptr), longName.c_str()}) {
        GameEngine* engine = MakeEngine(name);
        EXPECT_STREQ(engine->GetAppName(), "");
        EXPECT_FALSE(engine->SetRegistryString("Path", "x"));
        char text[MAX_PATH];
        EXPECT_FALSE(engine->GetRegistryString("Path", text));
        EXPECT_FALSE(engine->SetRegistryDword("D", 1));
        // File-type registration is skipped without any error, and no key is made under the
        // classes root.
        engine->RegisterFileType("File Type", ".Quib", 1, "View", " -A \"%1\"");
        EXPECT_EQ(ClassesValue(".Quib"), "<none>");
        EXPECT_EQ(std::string(engine->appPath->directory), root_.string());
        DestroyEngine();
    }
}

TEST_F(EngineRegistry, FileTypesNameTheRealExecutableQuoted)
{
    GameEngine* engine = MakeEngine();
    engine->RegisterFileType("File Type", ".Quib", 1, "View", " -A \"%1\"");
    // The class name ends with the extension without its dot followed by File, so .Quib gives
    // QuibFile and .Dat below gives DatFile.
    EXPECT_EQ(ClassesValue(".Quib"), "Thornquillery.Velnor.QuibFile");
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.QuibFile"), "File Type");
    // The executable path is read from the /proc/self/exe link.
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    // The command is the quoted executable followed directly by the given argument text, which
    // itself starts with a space, hence two spaces.
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.QuibFile\\Shell\\View\\Command"), "\"" + executable + "\"  -A \"%1\"");
    // The icon value is the unquoted executable, a comma and the icon index.
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.QuibFile\\DefaultIcon"), executable + ",1");

    // No leading dot: nothing at all.
    engine->RegisterFileType("File Type", "Dat", 1, "Quorvex", " -T \"%1\"");
    EXPECT_EQ(ClassesValue("Dat"), "<none>");
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.DatFile"), "<none>");

    // Icon -1 with a verb: everything but the icon.
    engine->RegisterFileType("Data File", ".Dat", -1, "Quorvex", " -T \"%1\"");
    EXPECT_EQ(ClassesValue(".Dat"), "Thornquillery.Velnor.DatFile");
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.DatFile"), "Data File");
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.DatFile\\DefaultIcon"), "<none>");
    EXPECT_EQ(ClassesValue("Thornquillery.Velnor.DatFile\\Shell\\Quorvex\\Command"),
              "\"" + executable + "\"  -T \"%1\"");
}

}  // namespace
}  // namespace engine_test
