#pragma once
// Replacing a file without ever losing the old one: the new bytes go to a file beside it,
// are checked, and only then renamed over the old file.
#include <cstddef>

// mode is "wb" or "w" (text). False, with a log line, when nothing was replaced.
bool SaveFileReplacing(const char* fileName, const void* bytes, size_t size, const char* mode);
