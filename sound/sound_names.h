#pragma once
// Sample and file names compare without regard to case (ASCII letters only: the names are
// the system's own bytes, not UTF-8).
bool SoundNameEqual(const char* a, const char* b);
