#pragma once
// The "Scene" block (inside "Graphics") and the "Model" block inside it: loading, finding and
// re-centring models, unloading them and choosing the scene's font. The context of each
// handler is the Scene Manager.
class QuibClass;

QuibClass* SceneScriptBlock(void* context, QuibClass* token);
// At the start of every "Model" block: collidable off, scale 1, smooth angle 50, no model.
QuibClass* ModelScriptBlockReset(void* context, QuibClass* token);
QuibClass* ModelScriptBlock(void* context, QuibClass* token);
