#pragma once
// Shared by the platform tests: a fresh scratch directory and a fresh headless host
// with the given settings and input script.
#include <stdlib.h>

#include <string>

#include "platform/host/host.h"
#include "platform/win32/registry.h"
#include "platform/win32/window.h"
#include "tests/support/scratch_dir.h"

// The platform tests' scratch directory.
class TempDir : public ScratchDir {
public:
    TempDir() : ScratchDir("quorvex-platform") {}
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
