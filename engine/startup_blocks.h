#pragma once
// The engine's script blocks: "Graphics" (top level) and "StartUp" (inside "Graphics").
class GameEngine;
class QuibClass;

// "Create" starts the graphics (a failure ends the run and fails the script); "ChangeDir"
// name changes to a data path by name.
QuibClass* GraphicsScriptBlock(void* context, QuibClass* token);
// "Clear", "Windowed" b, "Minimal" b, "OnTop" b, "Resoloution" w h, "ViewRescale" b,
// "ForceConfig" b: the display settings as they stand when "Create" runs.
QuibClass* StartUpScriptBlock(void* context, QuibClass* token);

// Registers every block the engine's managers handle, in the engine's fixed order.
void RegisterEngineScriptBlocks(GameEngine* engine);
