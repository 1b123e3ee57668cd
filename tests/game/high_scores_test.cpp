// The high-score table: ranking, insertion, and "SaveGame.Dat" saved, loaded, damaged.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/game_file.h"
#include "archive/gfs.h"
#include "foundation/message_manager.h"
#include "game_test_support.h"
#include "tests/support/scratch_dir.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;

class HighScoreTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(scratch_.Enter());
        dir_ = scratch_.Path();
    }

    void TearDown() override
    {
        scratch_.Leave();
        GameTest::TearDown();
    }

    static std::vector<uint8_t> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Fills the table with scores 2000, 1900, ... 100 under the names "P0".."P19".
    void FillTable()
    {
        for (int i = 0; i < kHighScoreEntries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%d", i);
            core_->SetPlayerName(name);
            ASSERT_TRUE(core_->InsertScore(2000 - 100 * i));
        }
    }

    ScratchDir scratch_{"quorvex-game"};
    fs::path dir_;
};

TEST_F(HighScoreTest, PositionsInAnEmptyAndAFullTable)
{
    EXPECT_EQ(core_->CountScores(), 0);
    EXPECT_EQ(core_->FindScorePosition(1), 0);
    EXPECT_EQ(core_->FindScorePosition(0), -1);
    EXPECT_FALSE(core_->InsertScore(0));
    EXPECT_EQ(core_->GetScoreEntry(0), nullptr);
    EXPECT_EQ(core_->GetScoreEntry(-1), nullptr);
    EXPECT_EQ(core_->GetScoreEntry(20), nullptr);

    FillTable();
    EXPECT_EQ(core_->CountScores(), 20);
    const struct {
        uint32_t score;
        int32_t position;
    } cases[] = {{100, -1}, {101, 19}, {2000, 1}, {2001, 0}, {1500, 6}, {1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(core_->FindScorePosition(c.score), c.position) << c.score;
    }
}

TEST_F(HighScoreTest, InsertShiftsDownAndDropsTheLast)
{
    FillTable();
    core_->SetPlayerName("Top");
    ASSERT_TRUE(core_->InsertScore(5000));
    EXPECT_STREQ(core_->GetScoreEntry(0)->name, "Top");
    EXPECT_EQ(core_->GetScoreEntry(0)->score, 5000u);
    for (int i = 1; i < kHighScoreEntries; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "P%d", i - 1);
        EXPECT_STREQ(core_->GetScoreEntry(i)->name, name);
    }
    // A tie ranks below the equal score.
    core_->SetPlayerName("Tie");
    ASSERT_TRUE(core_->InsertScore(1500));
    EXPECT_EQ(core_->GetScoreEntry(7)->score, 1500u);
    EXPECT_STREQ(core_->GetScoreEntry(7)->name, "Tie");
    EXPECT_STREQ(core_->GetScoreEntry(6)->name, "P5");
}

TEST_F(HighScoreTest, SaveAndLoadRoundTrip)
{
    core_->SetPlayerName("Alice");
    core_->InsertScore(1234);
    core_->SetPlayerName("Bob 100%s");
    core_->InsertScore(99);
    ASSERT_TRUE(core_->SaveHighScores());

    // 20-byte archive header, then the ident (48), the table (82,640) and "END" (3).
    const std::vector<uint8_t> bytes = Bytes("SaveGame.Dat");
    ASSERT_EQ(bytes.size(), 20u + 48u + 82640u + 3u);
    int32_t dataSize = 0;
    std::memcpy(&dataSize, bytes.data(), 4);
    EXPECT_EQ(dataSize, 48 + 82640 + 3);
    EXPECT_EQ(bytes[12], 1);  // scrambled
    EXPECT_EQ(bytes[13], 0);  // not compressed
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Alice"), std::string::npos);
    EXPECT_FALSE(fs::exists("SaveGame.Dat.tmp"));

    CoreState loaded;
    loaded.ClearFields();
    EXPECT_EQ(loaded.firstGame, 1);
    loaded.LoadHighScores();
    EXPECT_EQ(loaded.LastLoadResult(), CoreState::kLoadRead);
    EXPECT_EQ(loaded.firstGame, 0);
    ASSERT_EQ(loaded.CountScores(), 2);
    EXPECT_STREQ(loaded.GetScoreEntry(0)->name, "Alice");
    EXPECT_EQ(loaded.GetScoreEntry(0)->score, 1234u);
    EXPECT_STREQ(loaded.GetScoreEntry(1)->name, "Bob 100%s");
}

// A script may set any archive version ("GFS { Version -1 }"); the table written under it is
// read back whole, by a start under that version and by one that has not set it yet.
TEST_F(HighScoreTest, ATableWrittenUnderAnyVersionIsReadBack)
{
    const struct {
        float saved;
        float loaded;
    } cases[] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {0.0f, 1.0f}, {2.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved at " << c.saved << ", loaded at " << c.loaded);
        fs::remove("SaveGame.Dat");
        GFS::SetCodeVersion(c.saved);
        CoreState saving;
        saving.ClearFields();
        saving.SetPlayerName("Alice");
        saving.InsertScore(1234);
        ASSERT_TRUE(saving.SaveHighScores());

        GFS::SetCodeVersion(c.loaded);
        CoreState loaded;
        loaded.ClearFields();
        loaded.LoadHighScores();
        GFS::SetCodeVersion(1.0f);
        EXPECT_EQ(loaded.LastLoadResult(), CoreState::kLoadRead);
        ASSERT_EQ(loaded.CountScores(), 1);
        EXPECT_STREQ(loaded.GetScoreEntry(0)->name, "Alice");
        EXPECT_FALSE(fs::exists("SaveGame.Dat.bad"));
    }
}

TEST_F(HighScoreTest, NoFileLeavesTheTableEmptyAndTheFirstGameFlagSet)
{
    core_->LoadHighScores();
    EXPECT_EQ(core_->LastLoadResult(), CoreState::kLoadNoFile);
    EXPECT_EQ(core_->CountScores(), 0);
    EXPECT_EQ(core_->firstGame, 1);
    EXPECT_FALSE(fs::exists("SaveGame.Dat.bad"));
}

// A good file's bytes with one change made by edit.
std::string EditedSave(CoreState& core, void (*edit)(std::string&))
{
    core.SetPlayerName("Carol");
    core.InsertScore(777);
    EXPECT_TRUE(core.SaveHighScores());
    std::ifstream in("SaveGame.Dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    edit(bytes);
    return bytes;
}

// The table and its end marker without the header ident before them: the data is whole and
// its check sum holds.
std::string SaveWithoutHeaderIdent()
{
    static HighScoreEntry table[kHighScoreEntries];
    table[0].score = 500;
    std::snprintf(table[0].name, sizeof table[0].name, "Eve");
    EXPECT_EQ(GFS::Prepare(GFS::kModeSave, true, false, false), 1);
    GFS::Serialize(table, sizeof table, 0.0f, nullptr);
    GFS::SerialIdent("END", 0.0f);
    EXPECT_EQ(GFS::Process(), 1);
    std::string bytes(static_cast<const char*>(GFS::Block()), GFS::FileSize());
    GFS::Destroy(true);
    return bytes;
}

std::string Fixture(const char* name)
{
    std::ifstream in(fs::path(QUORVEX_FIXTURES) / "damaged" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(HighScoreTest, DamagedFileIsKeptAsideNotOverwritten)
{
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", std::string(500, 'x')},
        {"truncated", EditedSave(*core_, [](std::string& bytes) { bytes.resize(4000); })},
        {"empty", ""},
        // The check sum covers the data only; the header's damage must show in the reading.
        // (A version turned to -1 is not damage: such a table is what a script's "Version -1" writes.)
        {"archive version turned to infinity, newer than the code",
         EditedSave(*core_, [](std::string& bytes) { bytes[7] = static_cast<char>(bytes[7] ^ 0x40); })},
        {"no header ident", SaveWithoutHeaderIdent()},
        {"trailing data after the end marker", EditedSave(*core_,
                                                          [](std::string& bytes) {
                                                              // The header's data size grows by four bytes of zeros, which keep the check sum.
                                                              bytes.append(4, '\0');
                                                              bytes[0] = static_cast<char>(bytes[0] + 4);
                                                          })},
        // A header data size below 4 is an error to the archive, which would end the run.
        {"30 zero bytes", std::string(30, '\0')},
        {"5,000 random bytes", Fixture("savegame_random_5000.Dat")},
    };
    // Errors are recorded only while a log exists.
    MessageManager log;
    log.Open(0, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& content = c.content;
        ASSERT_FALSE(content.empty() && std::string(c.name) != "empty");
        fs::remove("SaveGame.Dat.bad");
        {
            std::ofstream out("SaveGame.Dat", std::ios::binary);
            out << content;
        }
        CoreState damaged;
        damaged.LoadHighScores();
        EXPECT_EQ(damaged.LastLoadResult(), CoreState::kLoadFailed);
        EXPECT_EQ(damaged.CountScores(), 0);
        EXPECT_EQ(damaged.firstGame, 1);
        EXPECT_EQ(FirstLoggedError()[0], '\0') << FirstLoggedError();
        ASSERT_TRUE(fs::exists("SaveGame.Dat.bad"));
        const std::vector<uint8_t> kept = Bytes("SaveGame.Dat.bad");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), content);

        damaged.SetPlayerName("Dave");
        damaged.InsertScore(5);
        ASSERT_TRUE(damaged.SaveHighScores());
        EXPECT_EQ(Bytes("SaveGame.Dat.bad").size(), content.size());
        CoreState again;
        again.LoadHighScores();
        EXPECT_EQ(again.LastLoadResult(), CoreState::kLoadRead);
        ASSERT_EQ(again.CountScores(), 1);
        EXPECT_STREQ(again.GetScoreEntry(0)->name, "Dave");
        fs::remove("SaveGame.Dat");
    }
}

// A save that cannot write the file is recorded for the end of the run only when it loses a
// score entered in this run; a later save that succeeds clears it.
TEST_F(HighScoreTest, AFailedSaveOfNewScoresIsRecordedWithTheFileAndTheReason)
{
    fs::create_directories("SaveGame.Dat/in the way");  // the rename over it fails
    EXPECT_FALSE(core_->SaveHighScores());
    EXPECT_FALSE(ScoresUnsaved()) << "no score of this run was lost";

    core_->SetPlayerName("Frank");
    ASSERT_TRUE(core_->InsertScore(42));
    EXPECT_FALSE(core_->SaveHighScores());
    ASSERT_TRUE(ScoresUnsaved());
    EXPECT_EQ(std::string(UnsavedScoresFile()), (fs::current_path() / "SaveGame.Dat").string());
    EXPECT_STREQ(UnsavedScoresReason(), std::strerror(EISDIR));

    fs::remove_all("SaveGame.Dat");
    EXPECT_TRUE(core_->SaveHighScores());
    EXPECT_FALSE(ScoresUnsaved());
}

// The shutdown hook's save writes only a table changed since it was last written.
TEST_F(HighScoreTest, TheTableIsWrittenOnceUntilItChanges)
{
    EXPECT_TRUE(core_->SaveHighScoresIfUnwritten());
    ASSERT_TRUE(fs::exists("SaveGame.Dat"));
    fs::remove("SaveGame.Dat");
    EXPECT_TRUE(core_->SaveHighScoresIfUnwritten());
    EXPECT_FALSE(fs::exists("SaveGame.Dat")) << "written again without a change";

    core_->SetPlayerName("Gina");
    ASSERT_TRUE(core_->InsertScore(9));
    EXPECT_TRUE(core_->SaveHighScoresIfUnwritten());
    ASSERT_TRUE(fs::exists("SaveGame.Dat"));
    CoreState loaded;
    loaded.LoadHighScores();
    ASSERT_EQ(loaded.CountScores(), 1);
    EXPECT_STREQ(loaded.GetScoreEntry(0)->name, "Gina");
}

TEST_F(HighScoreTest, LoadedNamesEndWithinTheirBytesAndTheTableEndsAtTheFirstEmptyEntry)
{
    static HighScoreEntry crafted[kHighScoreEntries];
    std::memset(crafted, 'A', sizeof crafted);  // no terminator anywhere
    crafted[0].score = 300;
    crafted[1].score = 200;
    crafted[2].score = 0;
    crafted[3].score = 100;  // after the empty entry
    ASSERT_TRUE(BeginSaveGameFile(true, false));
    GFS::Serialize(crafted, sizeof crafted, 0.0f, nullptr);
    ASSERT_TRUE(EndSaveGameFile("Scripts", "SaveGame.Dat"));

    core_->LoadHighScores();
    ASSERT_EQ(core_->LastLoadResult(), CoreState::kLoadRead);
    EXPECT_EQ(core_->CountScores(), 2);
    ASSERT_NE(core_->GetScoreEntry(0), nullptr);
    EXPECT_EQ(std::strlen(core_->GetScoreEntry(0)->name), 31u);
    EXPECT_EQ(core_->GetScoreEntry(3), nullptr);
    for (int i = 0; i < kHighScoreEntries; ++i) {
        const HighScoreEntry& entry = core_->Table()[i];
        EXPECT_EQ(entry.name[31], '\0');
        EXPECT_EQ(entry.reserved[0], 0);
        if (i >= 2) {
            EXPECT_EQ(entry.score, 0u);
            EXPECT_EQ(entry.name[0], '\0');
        }
    }
    EXPECT_EQ(core_->FindScorePosition(250), 1);
    EXPECT_EQ(core_->FindScorePosition(150), 2);
    EXPECT_EQ(core_->FindScorePosition(50), 2);  // the cleared entries are empty
}

TEST_F(HighScoreTest, ANameOf32CharactersIsCutTo31)
{
    const std::string longName(40, 'N');
    ASSERT_TRUE(core_->SetPlayerName(longName.c_str()));
    EXPECT_EQ(std::strlen(core_->GetPlayerName()), 31u);
    EXPECT_FALSE(core_->SetPlayerName(nullptr));
    EXPECT_EQ(std::strlen(core_->GetPlayerName()), 31u);
    ASSERT_TRUE(core_->InsertScore(10));
    const HighScoreEntry* entry = core_->GetScoreEntry(0);
    EXPECT_EQ(std::strlen(entry->name), 31u);
    EXPECT_EQ(entry->name[31], '\0');
}

}  // namespace
}  // namespace game_test
