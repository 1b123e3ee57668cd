#pragma once
// The "Materials" and "Mat" script blocks; the context is the Material Manager.
class QuibClass;

QuibClass* MaterialsScriptBlock(void* context, QuibClass* token);
QuibClass* MatScriptBlockBegin(void* context, QuibClass* token);
QuibClass* MatScriptBlock(void* context, QuibClass* token);
