#pragma once
// Fills the engine's manager hooks from every manager library linked into the program; the
// entry calls it before it builds the engine.
void InstallManagers();
