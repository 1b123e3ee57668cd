/*
 * Keeps one process-wide record, in a function-local static, of whether a score save lost new
 * scores, along with the file and the reason. RecordScoresUnsaved fills it in, cutting each text
 * to the buffer; RecordScoresSaved clears it; the three getters read it.
 */
#include "game/score_save_outcome.h"

#include "foundation/strings.h"

namespace {

struct Outcome {
    bool unsaved = false;
    char file[kScoreSaveTextSize] = {};
    char why[kScoreSaveTextSize] = {};
};

Outcome& TheOutcome()
{
    static Outcome outcome;
    return outcome;
}

}  // namespace

void RecordScoresUnsaved(const char* file, const char* why)
{
    Outcome& outcome = TheOutcome();
    outcome.unsaved = true;
    // Null arguments are stored as empty strings.
    StrCopyN(outcome.file, file != nullptr ? file : "", static_cast<int32_t>(sizeof outcome.file));
    StrCopyN(outcome.why, why != nullptr ? why : "", static_cast<int32_t>(sizeof outcome.why));
}

void RecordScoresSaved()
{
    TheOutcome() = Outcome{};
}

bool ScoresUnsaved()
{
    return TheOutcome().unsaved;
}

const char* UnsavedScoresFile()
{
    return TheOutcome().file;
}

const char* UnsavedScoresReason()
{
    return TheOutcome().why;
}
