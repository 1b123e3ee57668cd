#pragma once
// Fills g_managerJoins with every manager library linked into the program; the entry calls
// it before it builds the engine.
void InstallManagers();
