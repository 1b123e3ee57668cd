// The high-score table and "SaveGame.Dat": a game file, scrambled and not compressed, whose
// one field is the whole table as a raw block.
#include <cstdio>
#include <cstring>

#include "archive/archive_environment.h"
#include "archive/game_file.h"
#include "archive/gfs.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "game/core_state.h"
#include "game/score_save_outcome.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/files.h"

namespace {

constexpr const char* kSaveGamePath = "Scripts";
constexpr const char* kSaveGameFile = "SaveGame.Dat";
constexpr uint32_t kEndIdentBytes = 3;

bool SaveGameExists()
{
    FILE* file = PlatformOpenFile(kSaveGameFile, "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// The table's path as the user finds it: the "Scripts" directory and the file name.
void SaveGameFullPath(char* out, size_t outSize)
{
    char directory[MAX_PATH];
    ArchiveChangeDir(kSaveGamePath);
    if (_getcwd(directory, static_cast<int>(sizeof directory)) == nullptr) {
        StrCopyN(directory, ".", static_cast<int32_t>(sizeof directory));
    }
    ArchiveChangeDir("Working");
    std::snprintf(out, outSize, "%s/%s", directory, kSaveGameFile);
}

}  // namespace

int32_t CoreState::FindScorePosition(uint32_t newScore) const
{
    for (int32_t i = 0; i < kHighScoreEntries; ++i) {
        if (table[i].score < newScore) {
            return i;
        }
    }
    return -1;
}

bool CoreState::InsertScore(uint32_t newScore)
{
    const int32_t position = FindScorePosition(newScore);
    if (position < 0) {
        return false;
    }
    for (int32_t i = kHighScoreEntries - 1; i > position; --i) {
        table[i] = table[i - 1];
    }
    HighScoreEntry& entry = table[position];
    entry = HighScoreEntry{};
    entry.score = newScore;
    StrCopyN(entry.name, playerName, kHighScoreNameSize);
    tableWritten = 0;
    newScoresUnsaved = 1;
    return true;
}

HighScoreEntry* CoreState::GetScoreEntry(int32_t index)
{
    if (index < 0 || index >= kHighScoreEntries || table[index].score == 0) {
        return nullptr;
    }
    return &table[index];
}

int32_t CoreState::CountScores() const
{
    int32_t count = 0;
    for (const HighScoreEntry& entry : table) {
        count += entry.score != 0 ? 1 : 0;
    }
    return count;
}

void CoreState::SerializeScores()
{
    GFS::Serialize(table, kHighScoreTableBytes, 0.0f, nullptr);
}

void CoreState::LoadHighScores()
{
    if (BeginLoadGameFile(kSaveGamePath, kSaveGameFile)) {
        if (GFS::RemainingData() >= kHighScoreTableBytes + kEndIdentBytes) {
            SerializeScores();
            // A table that does not end exactly at the end marker is not the one written.
            if (EndLoadGameFile()) {
                // Nothing in the file is trusted: every name ends within its bytes, and an
                // empty entry ends the table.
                bool ended = false;
                for (HighScoreEntry& entry : table) {
                    entry.name[kHighScoreNameSize - 1] = '\0';
                    std::memset(entry.reserved, 0, sizeof entry.reserved);
                    if (entry.score == 0) {
                        ended = true;
                    }
                    if (ended) {
                        entry = HighScoreEntry{};
                    }
                }
                firstGame = 0;
                lastLoad = kLoadRead;
                return;
            }
            LogWarningLine("High-score table is not whole : %s", kSaveGameFile);
        } else {
            LogWarningLine("High-score table is too short : %s", kSaveGameFile);
            GFS::Destroy(true);
        }
        for (HighScoreEntry& entry : table) {
            entry = HighScoreEntry{};
        }
    }
    // A file that is there but does not load is set aside, never overwritten by this run; a
    // pipe or a device of that name is the user's, and is neither read nor moved.
    ArchiveChangeDir(kSaveGamePath);
    if (PlatformIsSpecialFile(kSaveGameFile)) {
        lastLoad = kLoadFailedInPlace;
        LogWarningLine("High-score table is not a regular file; it is left as it is and will not be replaced : %s",
                       kSaveGameFile);
    } else if (SaveGameExists()) {
        char kept[MAX_PATH];
        if (KeepDamagedFile(kSaveGameFile, kept, sizeof kept)) {
            lastLoad = kLoadFailed;
            LogWarningLine("High-score table cannot be read, kept as %s", kept);
        } else {
            lastLoad = kLoadFailedInPlace;
            LogWarningLine("High-score table cannot be read, nor kept aside; it will not be replaced : %s",
                           kSaveGameFile);
        }
    } else {
        lastLoad = kLoadNoFile;
    }
    ArchiveChangeDir("Working");
}

bool CoreState::SaveHighScores()
{
    int error = 0;
    bool saved = false;
    const char* why = nullptr;
    if (lastLoad == kLoadFailedInPlace) {
        // Both the root state's leave and the shutdown hook may ask; the log says it once.
        if (keptFileNamed == 0) {
            keptFileNamed = 1;
            LogWarningLine("High-score table not saved over the unreadable file : %s", kSaveGameFile);
        }
        why = "the unreadable file there could not be moved aside";
    } else if (!BeginSaveGameFile(true, false)) {
        LogWarningLine("High-score table cannot be saved : %s", kSaveGameFile);
        why = "no archive could be started";
    } else {
        SerializeScores();
        saved = EndSaveGameFile(kSaveGamePath, kSaveGameFile, &error);
        why = error != 0 ? std::strerror(error) : "the archive could not be written";
    }
    if (saved) {
        tableWritten = 1;
        newScoresUnsaved = 0;
        RecordScoresSaved();
        return true;
    }
    if (newScoresUnsaved != 0) {
        char file[kScoreSaveTextSize];
        SaveGameFullPath(file, sizeof file);
        RecordScoresUnsaved(file, why);
    }
    return false;
}

bool CoreState::SaveHighScoresIfUnwritten()
{
    return tableWritten != 0 || SaveHighScores();
}
