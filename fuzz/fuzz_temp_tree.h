#pragma once
// A private directory tree for a fuzz target: made once per process under /dev/shm (or the
// temporary directory), with its own configuration directory and the headless host, so that
// no input reads or writes anything outside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

namespace fs = std::filesystem;

inline const fs::path& TreeRoot()
{
    static const fs::path root = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/quorvex-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path made = pattern;
        fs::create_directories(made / "config");
        setenv("QUORVEX_CONFIG_DIR", (made / "config").c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        fs::current_path(made);
        // Removed when the fuzzer ends normally; a crash leaves it for the reproducer.
        std::atexit([] {
            std::error_code ignored;
            fs::current_path("/", ignored);
            fs::remove_all(TreeRoot(), ignored);
        });
        return made;
    }();
    return root;
}

// Writes bytes to a file below the tree's root, directories created.
inline void WriteTreeFile(const fs::path& relative, const uint8_t* data, size_t size)
{
    const fs::path path = TreeRoot() / relative;
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    }
}

// Empties a directory below the root (kept copies of damaged files pile up otherwise).
inline void ClearTreeDir(const fs::path& relative)
{
    const fs::path dir = TreeRoot() / relative;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace fuzz
