#pragma once
// Path helpers. '\' and '/' both separate components unless said otherwise. Every write is
// bounded by the size the caller gives and always terminated; a result that did not fit is
// cut and reported by a false result.
#include <cstdint>

// Keeps only the text after the last separator (in place).
void StripDirectory(char* path);
// out receives path up to and including its last separator; out is left as it was when path
// is null or has no separator. False when the result was cut or nothing was written.
bool GetDirectory(char* out, const char* path, int32_t outSize);
// out receives the text after the last '.' anywhere in path (empty when there is none, or
// nothing follows it). False when the result was cut.
bool GetExtension(const char* path, char* out, int32_t outSize);
// Replaces the text from the last '.' on (a dot in a directory part counts too) with ext, or
// appends ext when path has no '.'. ext carries its own dot (".Quib"). pathSize is the
// capacity of path; false when the result was cut to fit.
bool SetExtension(char* path, const char* ext, int32_t pathSize);
// Removes the last dot that is not the first character and the run of letters after it:
// file.txt -> file, file.txt2 -> file2.
void RemoveExtension(char* path);
// Scanning back from the end, a '.' is met before a '\' ('/' does not stop the scan).
bool HasExtension(const char* path);
bool HasWildcard(const char* path);  // '*' or '?'
// A find-first search for path finds an entry (files, directories, matching patterns).
bool FileExists(const char* path);
// A file name taken from a script or a pack must stay inside the data tree: no absolute
// path, no drive, no ".." component. False, with a log line naming what, otherwise.
bool IsDataTreeName(const char* name, const char* what);
