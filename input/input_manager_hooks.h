#pragma once
// Fills the Input Manager's slots in the engine's manager hooks.
struct ManagerHookTable;

void InstallInputManagerHooks(ManagerHookTable& hooks);
