#pragma once
// The input script blocks inside "Graphics": "Input" holds "Action", "Mouse" and "Keyboard".
// The context of each is the Input Manager.
class QuibClass;
class ScriptManager;
class InputManager;

QuibClass* InputScriptBlock(void* context, QuibClass* token);
// "Name" s, "ID" n, "Type" word, "Source" word word.
QuibClass* ActionScriptBlock(void* context, QuibClass* token);
// "Cursor" material size, "MoveScale" x y, "Hide".
QuibClass* MouseScriptBlock(void* context, QuibClass* token);
QuibClass* KeyboardScriptBlock(void* context, QuibClass* token);

void RegisterInputScriptBlocks(ScriptManager* scripts, InputManager* manager);
