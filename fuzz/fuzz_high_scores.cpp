// Loads arbitrary bytes as "SaveGame.Dat", then enters a score and saves the table: a load
// either reads a whole table or sets the file aside (never both, never neither), and what the
// save wrote reads back as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/random.h"
#include "fuzz/fuzz_temp_tree.h"
#include "game/core_state.h"

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "high-score table: %s\n", what);
    std::abort();
}

// A loaded table holds terminated names, zero reserved bytes and no entry after an empty one.
void CheckTable(CoreState& core)
{
    bool ended = false;
    for (int i = 0; i < kHighScoreEntries; ++i) {
        const HighScoreEntry& entry = core.Table()[i];
        if (std::memchr(entry.name, '\0', sizeof entry.name) == nullptr) {
            Fail("a name runs past its bytes");
        }
        for (uint8_t byte : entry.reserved) {
            if (byte != 0) {
                Fail("reserved bytes are not zero");
            }
        }
        if (ended && entry.score != 0) {
            Fail("an entry follows an empty one");
        }
        ended = ended || entry.score == 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    // The kept copies of earlier inputs go, or every later load would keep its own.
    fuzz::ClearTreeDir("Data/System");
    fuzz::WriteTreeFile("Data/System/SaveGame.Dat", data, size);
    fuzz::fs::current_path(fuzz::TreeRoot() / "Data" / "System");
    Random::Init();  // the archive's scrambler draws from it

    static CoreState core;
    core.ClearFields();
    core.LoadHighScores();
    const bool kept = fuzz::fs::exists("SaveGame.Dat.bad");
    if (core.LastLoadResult() == CoreState::kLoadRead) {
        if (kept) {
            Fail("a table was read and its file set aside");
        }
        CheckTable(core);
    } else {
        if (core.CountScores() != 0) {
            Fail("a failed load left scores");
        }
        if (!kept) {
            Fail("a damaged file was neither read nor set aside");
        }
    }

    core.SetPlayerName("Fuzz");
    core.InsertScore(12345);
    if (!core.SaveHighScores()) {
        Fail("the table was not saved");
    }
    static CoreState again;
    again.ClearFields();
    again.LoadHighScores();
    if (again.LastLoadResult() != CoreState::kLoadRead) {
        Fail("the saved table does not read back");
    }
    if (std::memcmp(again.Table(), core.Table(), kHighScoreTableBytes) != 0) {
        Fail("the saved table reads back changed");
    }
    return 0;
}
