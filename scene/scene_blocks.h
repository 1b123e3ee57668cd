#pragma once
// The "Scene" script block of the Scene Manager, inside "Graphics".
class QuibClass;
class GameEngine;

// "SetFont" name: the material of that name becomes the text font when it is a font.
QuibClass* SceneScriptBlock(void* context, QuibClass* token);

void RegisterSceneBlocks(GameEngine& engine);
