#pragma once
// Every manager library above the engine fills its join slots here, before the engine is built.
void InstallManagers();
