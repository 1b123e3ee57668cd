#pragma once
// What a compiled script was compiled from: the name, size and a hash of each text's bytes,
// the top-level text first, then every text it included. The list follows the tokens in the
// ".Quib", so the cache is judged by the texts it came from, not by which file is newer (a
// backup restored with its own older time stamp is a change), and an edited include counts.
#include <cstddef>
#include <cstdint>

struct SourceStamp {
    uint32_t size;
    uint64_t hash;  // FNV-1a over the text's bytes
};

struct SourceText {
    static constexpr int kNameSize = 256;  // the longest script name the loader takes, and its end
    char name[kNameSize];
    SourceStamp stamp;
};

struct SourceList {
    // A start-up script includes a handful of texts; one that includes more is not cached.
    static constexpr int kMaxTexts = 64;
    int32_t count;
    bool overflowed;  // a text past kMaxTexts was left out: the list is not the whole truth
    SourceText texts[kMaxTexts];
};

// How a compiled file recorded its texts: not at all (an older build), only the top-level
// text's size and hash (an older build), or the whole list.
enum class SourceRecordKind {
    None,
    TopLevelOnly,
    Texts,
};

SourceStamp StampOfBytes(const void* bytes, size_t size);
// The stamp of a text file in the current directory; false when it cannot be read.
bool StampOfText(const char* fileName, SourceStamp* stamp);

// Adds a text at the end of the list; when the list is full it is marked overflowed.
void AddSource(SourceList* list, const char* name, const SourceStamp& stamp);

// Transfers the list through the current archive, after the tokens. Saving writes the whole
// list; loading reads whichever record the data holds there (kind), and fails on a damaged one.
bool SerializeSources(SourceList* list, SourceRecordKind* kind);

// True when the texts of the current directory are those the list recorded: the first entry
// is compared with topLevelName (the text now being loaded), each other one by its name, and
// a recorded text that is gone is a change.
bool SourcesMatch(const SourceList& list, const char* topLevelName);
