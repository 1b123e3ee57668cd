// Reads arbitrary bytes as a compiled start-up script from its file: run with the engine's
// blocks (no text beside it, so the compiled form is used), then dumped as the viewer does.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_engine_run.h"
#include "script/script_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    fuzz::ClearTreeDir("Data");
    fuzz::ClearTreeDir("config");
    fuzz::WriteTreeFile("Data/System/StartUp.Quib", data, size);
    fuzz::WithEngine([](GameEngine& engine) {
        engine.RunScriptFile("StartUp.dat");
        if (engine.scriptManager != nullptr) {
            engine.scriptManager->ViewCompiledFile("StartUp.Quib");
        }
    });
    return 0;
}
