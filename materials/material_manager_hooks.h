#pragma once
// Fills the Material Manager's slots of the engine's manager hooks.
struct ManagerHookTable;

void InstallMaterialManagerHooks(ManagerHookTable& hooks);
