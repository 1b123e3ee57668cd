#pragma once
// Installs the input classes' drawing, material and sound services on the Scene Manager, the
// Material Manager and the Sound Manager of the running engine.
void InstallInputServices();
