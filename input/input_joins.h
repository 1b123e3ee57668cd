#pragma once
// Fills the Input Manager's slots in the engine's join table.
struct ManagerJoins;

void InstallInputJoins(ManagerJoins& joins);
