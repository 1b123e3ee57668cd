#pragma once
// The compiled scripts this run loaded in place of their texts. A start that fails after
// running them sets them aside (FILE.bad), so that the next start compiles the texts again:
// a compiled file whose tokens are damaged while its record still matches its texts would
// otherwise fail every later start. Only files whose text is there are set aside; one that
// is the script's only form is left where it is.
typedef void (*SetAsideReport)(const char* compiled, const char* kept);

// directory: where the compiled file and its text were found.
void NoteServedCompiledScript(const char* directory, const char* compiledName, const char* textName);
// Sets every noted file aside; report (or null) hears of each. Returns how many were.
int SetAsideServedCompiledScripts(SetAsideReport report);
