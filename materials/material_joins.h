#pragma once
// Fills the Material Manager's slots of the engine's manager joins.
struct ManagerJoins;

void InstallMaterialJoins(ManagerJoins& joins);
