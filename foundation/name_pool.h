#pragma once
// NamePool: every node name is interned once in one fixed pool of 1,048,576 bytes and is
// known by its id, the offset of its text in the pool. Records hold 32-bit links (child ids),
// so ids are the same on every build: "b", "a", "c" registered in that order get 8, 20, 32.
// Names are never removed during a run.
#include <cstdint>

class NamePool {
public:
    static constexpr uint32_t kPoolSize = 1048576;
    static constexpr int32_t kRootId = 1048584;  // the root record, outside the pool

    // The pooled text for text, adding it when new; the id goes to outId when given.
    // Null for a null text or when the pool cannot hold it (outId then untouched).
    static const char* Register(const char* text, int32_t* outId);
    // Register and return the id; 0 for a null text or a full pool.
    static int32_t RegisterId(const char* text);
    // The id of an already pooled text, else -1 (also for null). Never adds.
    static int32_t Find(const char* text);
    // The pooled text at id: the root's text for kRootId; null for an id that names no
    // pooled text (0, small numbering ids, anything outside the pool). Never reads outside
    // the pool.
    static const char* TextOf(int32_t id);
    // Empties the pool: counters 0, root links cleared, root text "M".
    static void Reset();
    // As Reset, but with the empty root text the pool has at program start.
    static void ResetEmpty();

    static uint32_t RequestedBytes();  // sum of (length + 1) over every Register call
    static uint32_t UsedBytes();       // end of the last record in the pool
};
