#pragma once
// One engine a fuzz input, built in the target's private tree as the program builds it:
// the base directory recorded, the data paths added, the scripts' directory current.
#include "engine/game_engine.h"
#include "engine/path_record.h"
#include "foundation/random.h"
#include "fuzz/fuzz_temp_tree.h"
#include "platform/win32/registry.h"
#include "platform/win32/windows.h"

namespace fuzz {

template <typename Body>
void WithEngine(Body body)
{
    static const bool ready = [] {
        TreeRoot();
        Random::Init();
        return true;
    }();
    (void)ready;
    std::error_code ignored;
    fs::current_path(TreeRoot(), ignored);
    PlatformResetRegistryForTesting();
    GameEngine* engine = new GameEngine(GetModuleHandleA(nullptr), true, "Velnor");
    engine->AddPath("Data\\System", kPathScripts, "Scripts");
    engine->ChangeDirById(kPathScripts);
    body(*engine);
    engine->ChangeDirById(kPathApp);
    engine->Shutdown();
    delete engine;
}

}  // namespace fuzz
