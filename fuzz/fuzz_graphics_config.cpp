// Reads arbitrary bytes as "Graphics.cfg", writes the settings read, and reads them back:
// the same settings must come back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/graphics_enumerator.h"
#include "fuzz/fuzz_temp_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    fuzz::ClearTreeDir("cfg");
    fuzz::WriteTreeFile("cfg/Graphics.cfg", data, size);
    std::error_code ignored;
    // LoadConfig and SaveConfig are given no path, so the current directory is set to the tree's
    // cfg, where the input was just written.
    fuzz::fs::current_path(fuzz::TreeRoot() / "cfg", ignored);
    GraphicsEnumerator* enumerator = new GraphicsEnumerator;
    enumerator->LoadConfig();
    // When configKeptBack is set, the round trip is skipped.
    if (!enumerator->configKeptBack) {
        const GraphicsConfig read = enumerator->search;
        enumerator->SaveConfig();
        enumerator->ClearSearch();
        enumerator->LoadConfig();
        // memcmp compares every byte of the struct, padding included, after ClearSearch has reset
        // it.
        if (std::memcmp(&read, &enumerator->search, sizeof read) != 0) {
            std::fprintf(stderr, "the saved \"Graphics.cfg\" did not read back the same settings\n");
            std::abort();
        }
    }
    delete enumerator;
    // The tree root is made current again for the next input.
    fuzz::fs::current_path(fuzz::TreeRoot(), ignored);
    return 0;
}
