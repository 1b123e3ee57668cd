/*
 * Unit tests pin down the bounded string and path helpers: copying and appending within a buffer
 * size, signed-character comparison, ASCII-only case folding, number parsing, bit reversal,
 * directory and extension splitting, data-tree name checks and file lookups. Most tests work on
 * fixed-size stack buffers and check both the returned status and the exact buffer contents, so a
 * change that writes past a size or drops a terminator shows up as a mismatch. The FileExistsTest
 * case works on disk, inside the temporary directory that TempDirTest provides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/paths.h"
#include "foundation/strings.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StringsTest, StrCopyNIsBoundedAndAlwaysTerminates)
{
    char dst[8] = "xxxxxxx";
    // A size of 1 leaves room only for the terminator; the test expects nullptr and the old
    // contents still in place, so the call refuses rather than writing an empty string.
    EXPECT_EQ(StrCopyN(dst, "abcdef", 1), nullptr);
    EXPECT_STREQ(dst, "xxxxxxx");
    // Size 4 copies three characters plus the terminator, giving "abc", and returns dst.
    EXPECT_EQ(StrCopyN(dst, "abcdef", 4), dst);
    EXPECT_STREQ(dst, "abc");
    // A null destination or a null source gives nullptr.
    EXPECT_EQ(StrCopyN(nullptr, "a", 4), nullptr);
    EXPECT_EQ(StrCopyN(dst, nullptr, 4), nullptr);
    char name[32];
    const std::string longName(100, 'n');
    // 100 characters into 32 bytes: 31 are copied and the last byte holds the terminator.
    StrCopyN(name, longName.c_str(), sizeof(name));
    EXPECT_EQ(std::string(name), std::string(31, 'n'));
}

TEST(StringsTest, StrAppendSpacedAddsAllSpacesOrNone)
{
    char text[12] = "ab";
    // "ab" plus three spaces plus "cd" is 7 characters, which fits in the 12 bytes.
    StrAppendSpaced(text, "cd", 3, sizeof(text));
    EXPECT_STREQ(text, "ab   cd");
    StrAppendSpaced(text, "efghij", 4, sizeof(text));  // no room for the spaces
    // With the four spaces skipped, only "efgh" fits after the 7 existing characters, and the
    // twelfth byte takes the terminator.
    EXPECT_STREQ(text, "ab   cdefgh");
    EXPECT_EQ(std::strlen(text), 11u);
}

TEST(StringsTest, StrCompareUsesSignedCharacters)
{
    // A string that is a prefix of the other sorts first.
    EXPECT_LT(StrCompare("a", "ab"), 0);
    EXPECT_GT(StrCompare("ab", "a"), 0);
    EXPECT_EQ(StrCompare("same", "same"), 0);
    EXPECT_LT(StrCompare("\x80", "\x01"), 0);  // above 127 sorts below 1..127
    // 0xFF read as a signed char is -1, below 'A'.
    EXPECT_LT(StrCompare("\xFF", "A"), 0);
    // Any null argument makes StrEqual false, even when both are null.
    EXPECT_FALSE(StrEqual("a", nullptr));
    EXPECT_FALSE(StrEqual(nullptr, nullptr));
    // StrEqual compares case-sensitively.
    EXPECT_FALSE(StrEqual("Name", "name"));
    EXPECT_TRUE(StrEqual("Name", "Name"));
}

TEST(StringsTest, NameEqualNoCaseFoldsAsciiLettersOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Glow1.TGA", "glow1.tga", true},
        {"StartUp.dat", "STARTUP.DAT", true},
        {"", "", true},
        {"abc", "abcd", false},  // a prefix is not the name
        {"abcd", "abc", false},
        {"a[", "A{", false},                // '[' and '{' are 32 apart but no letters
        {"@", "`", false},                  // nor are '@' and '`'
        {"\xC9t\xE9", "\xE9T\xC9", false},  // letters past ASCII keep their case
        {"\xC9", "\xC9", true},
        {"Data\\A", "data/a", false},  // separators compare as they are
    };
    // Each case is checked both ways round, so an asymmetric comparison fails one of the two
    // lines.
    for (const Case& c : cases) {
        EXPECT_EQ(NameEqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(NameEqualNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_FALSE(NameEqualNoCase(nullptr, "a"));
    EXPECT_FALSE(NameEqualNoCase("a", nullptr));
    EXPECT_FALSE(NameEqualNoCase(nullptr, nullptr));
}

TEST(StringsTest, ConversionsAndNumberTexts)
{
    // Leading spaces are skipped and parsing stops at the first non-digit.
    EXPECT_EQ(StrToInt("  42abc"), 42);
    EXPECT_EQ(StrToInt("x"), 0);
    EXPECT_EQ(StrToInt(nullptr), 0);
    // A value past the int range clamps to INT32_MAX.
    EXPECT_EQ(StrToInt("99999999999999"), INT32_MAX);
    EXPECT_DOUBLE_EQ(StrToFloat("-1.5e2"), -150.0);
    struct Case {
        const char* text;
        bool number;
    };
    // The cases accept several dots ("1.2.3"), but reject an exponent letter, empty text and a
    // trailing space.
    for (const Case& c :
         {Case{"-1.5", true}, Case{"1.2.3", true}, Case{"1e5", false}, Case{"", false}, Case{"12 ", false}}) {
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
    }
    EXPECT_FALSE(IsNumberText(nullptr));
}

TEST(StringsTest, ReverseBits)
{
    // 0x12 is 00010010, which reversed is 01001000, or 0x48; 0xA5 reads the same both ways.
    for (auto [in, out] : {std::pair<uint8_t, uint8_t>{0x01, 0x80}, {0xF0, 0x0F}, {0xA5, 0xA5}, {0x12, 0x48}}) {
        uint8_t v = in;
        ReverseBits(&v);
        EXPECT_EQ(v, out);
    }
}

TEST(PathsTest, DirectoryParts)
{
    char path[64] = "Data\\System/StartUp.dat";
    // Both separator kinds count; everything up to and including the last one goes.
    StripDirectory(path);
    EXPECT_STREQ(path, "StartUp.dat");
    char out[64] = "unchanged";
    // Without a separator the result is false and the output buffer is left as it was.
    EXPECT_FALSE(GetDirectory(out, "NoSeparator.dat", sizeof(out)));
    EXPECT_STREQ(out, "unchanged");
    EXPECT_TRUE(GetDirectory(out, "Data/System\\StartUp.dat", sizeof(out)));
    // The directory keeps its trailing separator.
    EXPECT_STREQ(out, "Data/System\\");
    char tiny[6];
    // The 6-byte buffer takes as much as fits, "Data/" plus terminator, and the result is false.
    EXPECT_FALSE(GetDirectory(tiny, "Data/System\\StartUp.dat", sizeof(tiny)));
    EXPECT_STREQ(tiny, "Data/");
}

TEST(PathsTest, ExtensionsUseTheLastDotAnywhere)
{
    char ext[8];
    // A trailing dot gives an empty extension and still returns true.
    EXPECT_TRUE(GetExtension("name.", ext, sizeof(ext)));
    EXPECT_STREQ(ext, "");
    EXPECT_TRUE(GetExtension("dir\\file.tga", ext, sizeof(ext)));
    EXPECT_STREQ(ext, "tga");
    // A dot in a directory part counts; the result is cut to the buffer, not overrun.
    EXPECT_FALSE(GetExtension("dir.x\\a-long-file-name", ext, sizeof(ext)));
    // Seven characters after the last dot fill the 8-byte buffer, and the result is false.
    EXPECT_STREQ(ext, "x\\a-lon");

    char path[32] = "Data.1\\StartUp";
    // The last dot anywhere in the path is replaced from, so "Data.1\\StartUp" becomes
    // "Data.Quib".
    EXPECT_TRUE(SetExtension(path, ".Quib", sizeof(path)));
    EXPECT_STREQ(path, "Data.Quib");
    char plain[32] = "StartUp";
    EXPECT_TRUE(SetExtension(plain, ".Quib", sizeof(plain)));
    EXPECT_STREQ(plain, "StartUp.Quib");

    struct Case {
        const char* in;
        const char* out;
    };
    // The cases show that the dot and the letters after it are removed, that a trailing digit
    // survives, and that a name beginning with its only dot is left alone.
    for (const Case& c :
         {Case{"file.txt", "file"}, Case{"file.txt2", "file2"}, Case{".hidden", ".hidden"}, Case{"none", "none"}}) {
        char text[32];
        StrCopyN(text, c.in, sizeof(text));
        RemoveExtension(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // Only a backslash ends the directory part here; after a forward slash the dot in "dir.x"
    // still counts.
    EXPECT_TRUE(HasExtension("dir.x/name"));
    EXPECT_FALSE(HasExtension("dir.x\\name"));
    EXPECT_FALSE(HasExtension(nullptr));
    // Either '*' or '?' counts as a wildcard.
    EXPECT_TRUE(HasWildcard("*.dat"));
    EXPECT_TRUE(HasWildcard("a?c"));
    EXPECT_FALSE(HasWildcard("abc"));
}

TEST(PathsTest, DataTreeNamesStayInsideTheTree)
{
    struct Case {
        const char* name;
        bool inside;
    };
    // Empty names, leading separators, drive prefixes and any ".." component are refused, while
    // dots inside a component pass.
    const Case cases[] = {
        {"Textures\\Glow1.tga", true},
        {"a/b/c.tga", true},
        {"..name.tga", true},  // dots inside a component are a name
        {"a/..b/c", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\Windows\\x", false},
        {"C:x.tga", false},
        {"..", false},
        {"../x.tga", false},
        {"a\\..\\..\\x", false},
        {"a/..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDataTreeName(c.name, "Test file"), c.inside) << c.name;
    }
    EXPECT_FALSE(IsDataTreeName(nullptr, "Test file"));
}

TEST(PathsTest, LongestNamePlusExtensionFitsNoBufferItDoesNotOwn)
{
    // A 255-character command-line name with no dot, in a 260-character path buffer.
    char path[260 + 8];
    // The '#' fill shows any write past the 260 bytes handed to the helpers.
    std::memset(path, '#', sizeof(path));
    const std::string name(255, 'n');
    StrCopyN(path, name.c_str(), 260);
    // 255 characters plus ".Quib" need 261 bytes, so the result is false and the text is cut to
    // 259 characters, ending in ".Qui".
    EXPECT_FALSE(SetExtension(path, ".Quib", 260));
    EXPECT_EQ(std::strlen(path), 259u);
    EXPECT_EQ(path[260], '#');  // nothing written past the buffer
    EXPECT_EQ(std::string(path).substr(255), ".Qui");
    char ext[260];
    // The cut path still yields an extension, "Qui".
    EXPECT_TRUE(GetExtension(path, ext, sizeof(ext)));
    EXPECT_STREQ(ext, "Qui");
    char directory[260];
    const std::string deep = std::string(300, 'd') + "/file";
    // A 300-character directory is cut to 259 characters in 260 bytes, and the result is false.
    EXPECT_FALSE(GetDirectory(directory, deep.c_str(), sizeof(directory)));
    EXPECT_EQ(std::strlen(directory), 259u);
}

class FileExistsTest : public TempDirTest {};

TEST_F(FileExistsTest, FindsFilesDirectoriesAndPatterns)
{
    WriteAll("StartUp.dat", "x");
    std::filesystem::create_directory("Data");
    EXPECT_TRUE(FileExists("StartUp.dat"));
    // The file was written as "StartUp.dat", yet a lookup with different case still finds it.
    EXPECT_TRUE(FileExists("startup.DAT"));  // looked up case-insensitively
    EXPECT_TRUE(FileExists("Data"));
    // A pattern counts as existing when it matches at least one entry.
    EXPECT_TRUE(FileExists("*.dat"));
    EXPECT_FALSE(FileExists("Missing.dat"));
    EXPECT_FALSE(FileExists("*.tga"));
    EXPECT_FALSE(FileExists(nullptr));
}

}  // namespace
