#pragma once
// A game file: a GFS archive on disk framed by two marker texts, a fixed 48-character
// header ident before the caller's fields and "END" after them. Each user brackets its
// own field transfers between a Begin and an End; the archive stays open in between.
// Files are named by a data path ("Scripts") and a name relative to it; both End
// operations leave the working directory at the start-up directory ("Working").

// The header ident: exactly 48 characters, written without a terminator.
extern const char kGameFileIdent[];

// Opens a game file for reading; on true the archive stands at the first caller field. A
// header whose data size cannot hold a field is refused here with a warning: a damaged file
// is the caller's to handle and never ends the run.
bool BeginLoadGameFile(const char* pathName, const char* fileName);
// Checks the end marker and closes the archive. True only when the fields were read whole:
// the end marker matched and it ended the data exactly.
bool EndLoadGameFile();

// Starts a game file for writing; false when no archive could be started.
bool BeginSaveGameFile(bool scramble, bool compress);
// Finishes the archive and writes the file. The old file is replaced only by a complete
// new one (written beside it, checked, then renamed over it); false when nothing was
// written, with the errno of the failed write in *error when given (0: the archive failed).
bool EndSaveGameFile(const char* pathName, const char* fileName, int* error = nullptr);
