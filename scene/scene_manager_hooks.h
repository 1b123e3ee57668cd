#pragma once
// Fills the slots of the Camera Manager, the Scene Manager and the SkyBox Manager in the
// engine's manager hooks, with the frame's camera update, sky and scene flush and the clear
// colour.
struct ManagerHookTable;

void InstallSceneManagerHooks(ManagerHookTable& hooks);
