#pragma once
// Shared by the platform tests: a fresh temporary directory and a fresh headless host
// with the given settings and input script.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/registry.h"
#include "platform/win32/window.h"

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/quorvex-platform-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        FILE* file = std::fopen(File(name).c_str(), "wb");
        if (file == nullptr) return;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::string Read(const std::string& name) const
    {
        std::string text;
        FILE* file = std::fopen(File(name).c_str(), "rb");
        if (file == nullptr) return text;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
        return text;
    }

private:
    std::string path_;
};

// Starts every test from no host, no windows, no registry and only the given settings.
inline void FreshPlatform(const TempDir& dir, const std::string& script = "")
{
    host::ResetForTesting();
    PlatformResetWindowsForTesting();
    PlatformResetRegistryForTesting();
    setenv("QUORVEX_HOST", "headless", 1);
    setenv("QUORVEX_CONFIG_DIR", dir.File("config").c_str(), 1);
    unsetenv("QUORVEX_CLOCK");
    unsetenv("QUORVEX_TIME_OF_DAY");
    unsetenv("QUORVEX_MAX_FRAMES");
    unsetenv("QUORVEX_CAPTURE");
    unsetenv("QUORVEX_CAPTURE_FRAMES");
    unsetenv("QUORVEX_AUDIO_OUT");
    if (script.empty()) {
        unsetenv("QUORVEX_INPUT");
    } else {
        dir.Write("input.txt", script);
        setenv("QUORVEX_INPUT", dir.File("input.txt").c_str(), 1);
    }
}
