#pragma once
// Fills the Sound Manager's join points of the engine.
struct ManagerJoins;

void InstallSoundJoins(ManagerJoins& joins);
