#pragma once
// The compiled scripts of this start: those it loaded in place of their texts, and those it
// wrote from their texts. A start that fails after running them takes them out of the way, so
// that the next start compiles the texts again and no file piles up across failed starts:
// - one that was served from disk is set aside as "FILE.bad", replacing an earlier one of the
//   same script (its tokens may be damaged while its record still matches its texts, which
//   would otherwise fail every later start);
// - one that this start wrote is removed, since its text is there to be compiled again.
// Only files whose text is there are touched; one that is the script's only form is left
// where it is.

// directory: where the compiled file and its text were found (or written).
void NoteServedCompiledScript(const char* directory, const char* compiledName, const char* textName);
void NoteWrittenCompiledScript(const char* directory, const char* compiledName, const char* textName);
// Sets aside or removes every noted file, each logged, and forgets them. Returns how many.
int SetAsideCompiledScriptsOfFailedStart();
