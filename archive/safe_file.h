#pragma once
// Replacing a file without ever losing the old one: the new bytes go to a file beside it,
// are checked, and only then renamed over the old file.
#include <cstddef>

// mode is "wb" or "w" (text). False, with a log line, when nothing was replaced; the errno of
// the step that failed then goes to *error, when given.
bool SaveFileReplacing(const char* fileName, const void* bytes, size_t size, const char* mode, int* error = nullptr);
