#pragma once
// Fills the Sound Manager's hooks into the engine.
struct ManagerHookTable;

void InstallSoundManagerHooks(ManagerHookTable& hooks);
