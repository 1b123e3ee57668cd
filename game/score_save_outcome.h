#pragma once
// Whether the scores entered in this run reached "SaveGame.Dat". The root state that holds
// the table is gone when the program ends, so a save that lost new scores is recorded here
// for the entry to report (which file, and why) and to end with a failure.
#include <cstddef>

constexpr size_t kScoreSaveTextSize = 512;  // a full path or an errno text, cut to fit

// A save of a table holding new scores failed: file is the table's path, why the reason.
void RecordScoresUnsaved(const char* file, const char* why);
// A save succeeded: whatever an earlier failure lost is in the file now.
void RecordScoresSaved();
// True while the run's last save lost new scores.
bool ScoresUnsaved();
const char* UnsavedScoresFile();
const char* UnsavedScoresReason();
