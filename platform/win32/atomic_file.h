#pragma once
// Replacing files that hold the user's data without ever losing them: the new bytes go to a
// temporary beside the file ("FILE.tmp<pid>"), are flushed to the disk and only then renamed
// over the file. A file found damaged is moved aside to the first free name of "FILE.bad",
// "FILE.bad.1", "FILE.bad.2", ..., so no earlier damaged copy is overwritten. Temporaries
// left by processes that died mid-write are removed by the next start.
//
// Paths go through the platform's file lookup (either separator, case-insensitive match).
// Every failure reports the errno of the step that failed through *error, when given.
#include <cstddef>

// Writes size bytes as the new content of path. False when anything failed: the old file is
// then untouched and the temporary removed.
bool AtomicWriteFile(const char* path, const void* bytes, size_t size, int* error = nullptr);

// As AtomicWriteFile, but leaves the file alone when it already holds exactly these bytes
// (no write, no flush). *changed tells whether it was written.
bool AtomicWriteFileIfChanged(const char* path, const void* bytes, size_t size, bool* changed = nullptr,
                              int* error = nullptr);

// Moves a damaged file aside under the first free ".bad" name; the name used goes to kept
// (the path given plus its suffix). False when it could not be moved: the file stays where
// it is, and the caller must not overwrite it.
bool KeepDamagedFile(const char* path, char* kept, size_t keptSize, int* error = nullptr);

// Removes "FILE.tmp<pid>" beside path for every pid that no longer runs, and a plain
// "FILE.tmp" left by an older build. Returns how many were removed.
int RemoveStaleTemporaries(const char* path);
