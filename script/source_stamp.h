#pragma once
// What a compiled script was compiled from: the size and a hash of its text's bytes. The
// stamp follows the tokens in the ".Quib", so the cache is judged by the text it came from,
// not by which file is newer (a backup restored with its own older time stamp is a change).
#include <cstdint>

struct SourceStamp {
    uint32_t size;
    uint64_t hash;  // FNV-1a over the text's bytes
};

// The stamp of a text file in the current directory; false when it cannot be read.
bool StampOfText(const char* fileName, SourceStamp* stamp);

// Transfers the stamp through the current archive, after the tokens. Saving always writes
// it; loading reads it when the data holds one there (a compiled file of an older build
// holds none) and tells whether it did.
bool SerializeSourceStamp(SourceStamp* stamp);
