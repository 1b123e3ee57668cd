/*
 * Restores the start-up defaults: full screen, width and height -1, minimal, on top, game launch,
 * settings not yet applied.
 */
#include "engine/startup_settings.h"

void StartupSettings::Reset()
{
    windowed = false;
    forceConfig = false;
    viewRescale = true;
    width = -1;
    height = -1;
    minimal = true;
    windowedAtStart = false;
    onTop = true;
    launchMode = kLaunchGame;
    settingsApplied = false;
}
