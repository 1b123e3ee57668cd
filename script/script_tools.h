#pragma once
// The two command-line script tools, for the program's entry:
//   quorvex -T FILE   compiles FILE's base name with ".Dat" (current directory) and writes
//                     its ".Quib" into the "Scripts" data path
//   quorvex -A FILE   writes FILE's base name ".Quib" (current directory) out as text, ".Txt"
// Both use the engine's Script Manager, or a temporary one when none exists, log why they
// fail, and return false on failure (the entry then exits non-zero).
bool CompileScriptTool(const char* fileName);
bool DumpQuibTool(const char* fileName);
