// Loads arbitrary bytes as the registry store, saves it, and reads the saved store back:
// what the store writes must read back to the same values, so a second save writes the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_temp_tree.h"
#include "platform/win32/registry.h"

namespace {

std::string ReadStore()
{
    std::string text;
    if (FILE* file = std::fopen((fuzz::TreeRoot() / "config" / "registry.txt").c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
    }
    return text;
}

// Loads the store from its file and makes it save once, by a change of a value of its own.
void LoadAndSave(DWORD mark)
{
    PlatformResetRegistryForTesting();
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\FuzzMark", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, "Mark", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mark), sizeof mark);
    RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::TreeRoot();
    fuzz::ClearTreeDir("config");
    fuzz::WriteTreeFile("config/registry.txt", data, size);
    LoadAndSave(1);
    const std::string first = ReadStore();
    LoadAndSave(2);
    LoadAndSave(1);
    const std::string again = ReadStore();
    if (first != again) {
        std::fprintf(stderr, "the saved store did not read back the same:\n--- first\n%s\n--- again\n%s\n",
                     first.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
