#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive/game_file.h"
#include "archive/gfs.h"
#include "script/script_manager.h"
#include "script/script_tools.h"
#include "tests/support/archive_test_support.h"

class QuibTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        manager = new ScriptManager;
    }
    void TearDown() override
    {
        delete manager;
        ArchiveTest::TearDown();
    }
    std::string Words()
    {
        std::string out;
        for (QuibClass* t = manager->CurrentLayer()->first; t != nullptr; t = t->next) {
            const char* text = t->value.TextOrNull();
            out += text != nullptr ? text : t->kind == kTokenInt ? std::to_string(t->value.value.i) : "#";
            out += ' ';
        }
        return out;
    }
    std::string Scripts(const char* name) { return environment.scripts + "/" + name; }
    ScriptManager* manager = nullptr;
};

TEST_F(QuibTest, CompiledFileMatchesTheDocumentedBytes)
{
    WriteFile("Example.dat", "Graphics {\n}\n");
    ASSERT_TRUE(manager->LoadScript("Example.dat", false));
    EXPECT_EQ(Cwd(), dir);
    const std::string file = ReadFile(Scripts("Example.Quib"));
    ASSERT_EQ(file.size(), 241u);
    EXPECT_EQ(file[12], 1) << "scrambled";
    EXPECT_EQ(file[13], 1) << "compressed";

    ASSERT_EQ(GFS::Prepare(GFS::kModeLoad, false, false, false), 1);
    std::memcpy(GFS::Block(), file.data(), file.size());
    ASSERT_EQ(GFS::Process(), 1);
    ASSERT_EQ(GFS::RemainingData(), 213u);
    std::string plain(213, '\0');
    GFS::Serialize(plain.data(), 213, 0.0f);
    GFS::Destroy(true);
    const unsigned char tokens[] = {
        5,   0,    0,   0,    3, 8,   0, 0,    0, 0x31, 3,    0,    0,    0,    0,    0,    0,    'G', 'r',  'a', 'p',
        'h', 'i',  'c', 's',  0, 0,   0, 0,    0, 6,    0,    0,    0,    3,    1,    0,    0,    0,   0x7B, 0,   0,
        0,   0,    0,   0,    0, '{', 0, 0x17, 0, 0,    0,    7,    0,    0,    0,    3,    1,    0,   0,    0,   0x3B,
        0,   0,    0,   0,    0, 0,   0, ';',  0, 0xFF, 0xFF, 0xFF, 0xFF, 8,    0,    0,    0,    3,   1,    0,   0,
        0,   0x7D, 0,   0,    0, 0,   0, 0,    0, '}',  0,    0x18, 0,    0,    0,    7,    0,    0,   0,    3,   1,
        0,   0,    0,   0x3B, 0, 0,   0, 0,    0, 0,    0,    ';',  0,    0xFF, 0xFF, 0xFF, 0xFF, 8,   0,    0,   0};
    ASSERT_EQ(sizeof tokens, 126u);
    EXPECT_EQ(plain.substr(48, 126), std::string(reinterpret_cast<const char*>(tokens), sizeof tokens));
    // Then what the tokens were compiled from: the count of texts, and per text its name (its
    // length first), its size and its FNV-1a hash; then "END".
    const std::string text = "Graphics {\n}\n";
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    const uint32_t count = 1;
    const std::string name = "Example.dat";
    const uint32_t nameLength = static_cast<uint32_t>(name.size());
    const uint32_t size = static_cast<uint32_t>(text.size());
    std::string texts = "Texts";
    texts.append(reinterpret_cast<const char*>(&count), 4);
    texts.append(reinterpret_cast<const char*>(&nameLength), 4);
    texts.append(name);
    texts.append(reinterpret_cast<const char*>(&size), 4);
    texts.append(reinterpret_cast<const char*>(&hash), 8);
    EXPECT_EQ(plain.substr(174), texts + "END");
}

// The compiled form is a cache: it serves while the text is absent or is the text it was
// compiled from, whatever the times; any other text is compiled again (and cached anew).
TEST_F(QuibTest, CompiledFormIsACacheOfTheText)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Cache.dat", "old words");
    ASSERT_TRUE(manager->LoadScript("Cache.dat", false));
    ASSERT_TRUE(Exists(Scripts("Cache.Quib")));
    const auto cached = fs::last_write_time(Scripts("Cache.Quib"));

    struct Step {
        const char* text;  // null: the text is removed
        int ageSeconds;    // the text's time against the first cache's
        const char* words;
        bool cacheWritten;
    } steps[] = {
        {"old words", 60, "old words ", false},     // the same text touched: the cache serves
        {"new words", -3600, "new words ", true},   // another text with an older time (a backup)
        {"new words", -7200, "new words ", false},  // and that compile was cached
        {nullptr, 0, "new words ", false},          // no text at all
        {"newer words", 60, "newer words ", true},  // edited after the cache was written
        {"newer wordz", 60, "newer wordz ", true},  // the same size and time, other bytes
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text != nullptr ? step.text : "(no text)");
        manager->Reset(false);
        ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
        if (step.text == nullptr) {
            fs::remove(Scripts("Cache.dat"));
        } else {
            WriteFile(Scripts("Cache.dat"), step.text);
            fs::last_write_time(Scripts("Cache.dat"), cached + std::chrono::seconds(step.ageSeconds));
        }
        const std::string before = ReadFile(Scripts("Cache.Quib"));
        ASSERT_TRUE(manager->LoadScript("Cache.dat", false));
        EXPECT_EQ(Words(), step.words);
        EXPECT_EQ(ReadFile(Scripts("Cache.Quib")) != before, step.cacheWritten);
    }
}

// The texts a script includes are part of what its compiled form caches: an edited include,
// however deep, is compiled again; an include touched but unchanged still lets the cache serve.
TEST_F(QuibTest, EditedIncludesAreCompiledAgain)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Top.dat", "top\n#include \"Res.dat\"\n");
    WriteFile("Res.dat", "Resoloution 1024 768\n#include \"Deep.dat\"\n");
    WriteFile("Deep.dat", "deep");
    ASSERT_TRUE(manager->LoadScript("Top.dat", false));
    EXPECT_EQ(Words(), "top ; Resoloution 1024 768 ; deep # ; # ; ");

    struct Step {
        const char* file;
        const char* text;
        const char* words;
        bool cacheWritten;
    } steps[] = {
        {"Res.dat", "Resoloution 640 480\n#include \"Deep.dat\"\n", "top ; Resoloution 640 480 ; deep # ; # ; ", true},
        {"Res.dat", "Resoloution 640 480\n#include \"Deep.dat\"\n", "top ; Resoloution 640 480 ; deep # ; # ; ", false},
        {"Deep.dat", "deeper", "top ; Resoloution 640 480 ; deeper # ; # ; ", true},
        {"Deep.dat", "deeper", "top ; Resoloution 640 480 ; deeper # ; # ; ", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.file) + ": " + step.text);
        manager->Reset(false);
        ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
        WriteFile(Scripts(step.file), step.text);
        fs::last_write_time(Scripts(step.file), fs::last_write_time(Scripts("Top.Quib")) - std::chrono::hours(1));
        const std::string before = ReadFile(Scripts("Top.Quib"));
        ASSERT_TRUE(manager->LoadScript("Top.dat", false));
        EXPECT_EQ(Words(), step.words);
        EXPECT_EQ(ReadFile(Scripts("Top.Quib")) != before, step.cacheWritten);
    }

    // An include that is gone is a change: the text is compiled again, and its error shows.
    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    fs::remove(Scripts("Deep.dat"));
    ASSERT_TRUE(manager->LoadScript("Top.dat", false));
    EXPECT_EQ(Words(), "top ; Resoloution 640 480 ; Deep.dat ; # ; ");
    EXPECT_TRUE(Logged("Cannot Find File"));
}

// An include served by a compiled file of its own brings the texts that file was made from:
// editing the include's own include reaches the including script's cache.
TEST_F(QuibTest, AnIncludeServedCompiledBringsItsTexts)
{
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Inner.dat", "inner\n#include \"Leaf.dat\"\n");
    WriteFile("Leaf.dat", "leaf");
    ASSERT_TRUE(manager->LoadScript("Inner.dat", false));  // Inner.Quib
    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Outer.dat", "outer\n#include \"Inner.dat\"\n");
    ASSERT_TRUE(manager->LoadScript("Outer.dat", false));
    EXPECT_EQ(Words(), "outer ; inner ; leaf # ; Inner.dat ; ");  // Inner.Quib served

    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Leaf.dat", "green leaf");
    ASSERT_TRUE(manager->LoadScript("Outer.dat", false));
    EXPECT_EQ(Words(), "outer ; inner ; green leaf # ; # ; ");  // Inner.dat compiled again
}

// A compiled file of an older build recorded only its top-level text's size and hash: it is
// still read, and serves while that text is the same.
TEST_F(QuibTest, ACompiledFileWithTheOlderSingleStampStillServes)
{
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    const std::string text = "older words";
    WriteFile("Older.dat", text);
    ASSERT_TRUE(manager->LoadScript("Older.dat", false));
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    uint32_t size = static_cast<uint32_t>(text.size());
    ASSERT_TRUE(BeginSaveGameFile(true, true));
    ASSERT_TRUE(manager->SerializeLayer(manager->CurrentLayer()));
    GFS::SerialIdent("Source", 0.0f);
    GFS::Serialize(&size, 4, 0.0f);
    GFS::Serialize(&hash, 8, 0.0f);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "Older.Quib"));
    const std::string older = ReadFile(Scripts("Older.Quib"));

    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    ASSERT_TRUE(manager->LoadScript("Older.dat", false));
    EXPECT_EQ(Words(), "older words ");
    EXPECT_EQ(ReadFile(Scripts("Older.Quib")), older);

    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile(Scripts("Older.dat"), "newer words");
    ASSERT_TRUE(manager->LoadScript("Older.dat", false));
    EXPECT_EQ(Words(), "newer words ");
    EXPECT_NE(ReadFile(Scripts("Older.Quib")), older);
}

// A compiled file of an older build records no text: its text, when there, is compiled again.
TEST_F(QuibTest, ACompiledFileWithoutItsTextsStampGivesWayToTheText)
{
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Plain.dat", "cached words");
    ASSERT_TRUE(manager->LoadScript("Plain.dat", false));
    ASSERT_TRUE(manager->SaveLayerFile("Plain.Quib"));  // no stamp
    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    ASSERT_TRUE(manager->LoadLayerFile("Plain.Quib"));
    EXPECT_EQ(Words(), "cached words ");

    WriteFile(Scripts("Plain.dat"), "text words");
    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    ASSERT_TRUE(manager->LoadScript("Plain.dat", false));
    EXPECT_EQ(Words(), "text words ");
}

// A compiled file that fails to load (damaged, or cut by a crash) gives way to its text,
// and is written again from it.
TEST_F(QuibTest, DamagedCompiledFileFallsBackToTheText)
{
    namespace fs = std::filesystem;
    const std::string damaged[] = {
        "",
        std::string(30, 'j'),
        ReadFile(std::string(QUORVEX_FIXTURES) + "/damaged/fixed_point_seed.Quib"),
    };
    for (const std::string& bytes : damaged) {
        manager->Reset(false);
        ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
        WriteFile(Scripts("Fall.dat"), "from the text");
        WriteFile(Scripts("Fall.Quib"), bytes);
        fs::last_write_time(Scripts("Fall.dat"), fs::last_write_time(Scripts("Fall.Quib")) - std::chrono::hours(1));
        ASSERT_TRUE(manager->LoadScript("Fall.dat", false)) << bytes.size();
        EXPECT_EQ(Words(), "from the text ") << bytes.size();
        EXPECT_NE(ReadFile(Scripts("Fall.Quib")), bytes);

        // Without its text a damaged compiled file is a missing script.
        manager->Reset(false);
        ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
        WriteFile(Scripts("Fall.Quib"), bytes);
        fs::remove(Scripts("Fall.dat"));
        EXPECT_FALSE(manager->LoadScript("Fall.dat", false));
        EXPECT_TRUE(Logged("Cannot Find File"));
    }
}

TEST_F(QuibTest, ScriptWithErrorsIsNotCached)
{
    WriteFile("Bad.dat", "Value 2. x");
    manager->LoadScript("Bad.dat", false);
    EXPECT_FALSE(Exists(Scripts("Bad.Quib")));
}

TEST_F(QuibTest, IncludesNeverGetTheirOwnCompiledFile)
{
    WriteFile("Part.dat", "inner");
    WriteFile("Whole.dat", "before\n#include \"Part.dat\"\nafter");
    ASSERT_TRUE(manager->LoadScript("Whole.dat", false));
    EXPECT_TRUE(Exists(Scripts("Whole.Quib")));
    EXPECT_FALSE(Exists(Scripts("Part.Quib")));
}

TEST_F(QuibTest, IncludeServedFromCompiledFileKeepsTheIncludingTokens)
{
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Inc.dat", "inner");
    ASSERT_TRUE(manager->LoadScript("Inc.dat", false));
    manager->Reset(false);
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    std::remove("Inc.dat");
    WriteFile("Other.dat", "other");
    WriteFile("Main.dat", "before\n#include \"Inc.dat\"\nmiddle\n#include \"Other.dat\"\nafter");
    ASSERT_TRUE(manager->LoadScript("Main.dat", true));
    EXPECT_EQ(Words(), "before ; inner Inc.dat ; middle ; other # ; after ");
    EXPECT_EQ(Cwd(), environment.scripts);
}

TEST_F(QuibTest, DamagedCompiledFileLeavesTheLayer)
{
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    WriteFile("Dam.dat", "one two three four five six seven");
    ASSERT_TRUE(manager->LoadScript("Dam.dat", false));
    manager->Reset(false);
    std::string file = ReadFile(Scripts("Dam.Quib"));
    file.resize(file.size() - 10);
    WriteFile(Scripts("Dam.Quib"), file);
    manager->Compile("kept");
    EXPECT_FALSE(manager->LoadLayerFile("Dam.Quib"));
    EXPECT_EQ(Words(), "kept ");
}

TEST_F(QuibTest, ToolsCompileAndDumpTheFixture)
{
    WriteFile("Tool.dat", ReadFile(std::string(QUORVEX_FIXTURES) + "/script/Tool.dat"));
    // A directory and another extension: the base name with ".Dat" in the current directory.
    ASSERT_TRUE(CompileScriptTool("some\\where/Tool.txt"));
    ASSERT_TRUE(Exists(Scripts("Tool.Quib")));
    ASSERT_EQ(chdir(environment.scripts.c_str()), 0);
    ASSERT_TRUE(DumpQuibTool("Tool.Quib"));
    EXPECT_EQ(ReadFile(dir + "/Tool.Txt"),
              "\n 800 \n Graphics { \n StartUp { \n Title Quorvex \n Size 800 480 \n Scale 1.500000 \n"
              " Windowed true \n } \n } \n ");
}

TEST_F(QuibTest, ToolsReportFailure)
{
    EXPECT_FALSE(CompileScriptTool("Missing.dat"));
    EXPECT_FALSE(DumpQuibTool("Missing.dat"));
    WriteFile("Broken.dat", "x 2.");
    EXPECT_FALSE(CompileScriptTool("Broken.dat"));
    WriteFile("Junk.Quib", std::string(300, 'j'));
    EXPECT_FALSE(DumpQuibTool("Junk.dat"));
    EXPECT_FALSE(Exists(dir + "/Junk.Txt"));
}

TEST_F(QuibTest, DumpWritesEveryKind)
{
    manager->Compile("a 'str' 5 -2.5 true false ; ( )");
    QuibClass* empty = manager->NewToken();  // as a directive leaves it
    (void)empty;
    QuibClass* odd = manager->NewToken();  // an identifier without text, as a damaged file may hold
    odd->kind = kTokenIdentifier;
    ASSERT_TRUE(manager->DumpText(manager->CurrentLayer(), "kinds.txt"));
    EXPECT_EQ(ReadFile("kinds.txt"), "a str 5 -2.500000 true false \n ( )  ");
}
