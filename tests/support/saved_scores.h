#pragma once
// Reads the high-score table that a run of the game left below its start-up directory, through
// the game's own loader. Header-only: only the tests that link the game library use it.
#include <filesystem>

#include "foundation/random.h"
#include "game/core_state.h"

namespace e2e {

// core ends holding the table; its LastLoadResult() tells how the load went.
inline void LoadSavedScores(const std::filesystem::path& root, CoreState* core)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root / "Data" / "System");
    Random::Init();  // the archive's scrambler draws from it
    core->LoadHighScores();
    std::filesystem::current_path(previous);
}

}  // namespace e2e
