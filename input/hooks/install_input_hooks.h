#pragma once
// Installs the input classes' drawing, material and sound hooks on the Scene Manager, the
// Material Manager and the Sound Manager of the running engine.
void InstallInputHooks();
