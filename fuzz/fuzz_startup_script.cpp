// Runs arbitrary bytes as the engine's start-up script: read from a file by the real loader,
// with the engine's own blocks and includes on. The input is also the only file beside it,
// "Include.dat", so that includes (of it, of itself, of directories) take real paths.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_engine_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    fuzz::ClearTreeDir("Data");
    fuzz::ClearTreeDir("config");
    fuzz::WriteTreeFile("Data/System/StartUp.dat", data, size);
    fuzz::WriteTreeFile("Data/System/Include.dat", data, size);
    fuzz::WithEngine([](GameEngine& engine) { engine.RunScriptFile("StartUp.dat"); });
    return 0;
}
