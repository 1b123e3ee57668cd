#pragma once
// Display settings and launch mode, set by the "StartUp" script block and the command line.
#include <cstdint>

enum LaunchMode : uint32_t {
    kLaunchGame = 0,
    kLaunchViewCompiled = 1,  // "-A": write a compiled script out as text
    kLaunchCompile = 2,       // "-T": compile a text script
};

struct StartupSettings {
    bool windowed;
    bool forceConfig;
    bool viewRescale;
    int32_t width;
    int32_t height;
    bool minimal;
    bool windowedAtStart;
    bool onTop;
    uint32_t launchMode;
    // Cleared by "Clear" and by a windowed toggle: the next frame then releases the device
    // so that it is re-created with the settings as they are.
    bool settingsApplied;

    StartupSettings() { Reset(); }
    void Reset();
};
