#pragma once
// Block coders behind the archive's chunk compression. Each works on one chunk of at
// most 1024 bytes, with no state carried between chunks, so a damaged chunk cannot
// disturb its neighbours. Decoders treat their input as untrusted: every length,
// distance and item is checked before it is used.
#include <cstdint>

constexpr uint16_t kGfsChunkSize = 1024;

// Chunk methods as stored in the compressed stream.
enum GfsChunkMethod : uint8_t {
    kChunkStored = 0,
    kChunkRunLength = 1,
    kChunkLz = 2,
    kChunkDeltaLz = 3,
};

// LZ output never runs more than a control word and one run item past the input
// length before the coder gives up, so this much room is always enough.
constexpr uint16_t kLzOutputCapacity = kGfsChunkSize + 16;

// Codes length bytes (at most 1024) of input; output needs kLzOutputCapacity bytes.
// Returns the output length; a result above length means the stored form (0x80 + input).
uint16_t LzEncode(const uint8_t* input, uint8_t* output, uint16_t length);

// Decodes inputLength bytes into output (capacity bytes). False for any malformed
// stream: truncated items, copies reaching before the start, output past capacity.
bool LzDecode(const uint8_t* input, uint16_t inputLength, uint8_t* output, uint16_t capacity, uint16_t* outputLength);

// The match finder of LzEncode: hashes the three bytes at position, updates the table
// and reports the longest match (3 to 18 bytes) with the previous occupant of the entry.
bool LzFindMatch(const uint8_t* input, uint16_t position, uint16_t end, uint16_t* hashTable, uint16_t* matchLength,
                 uint16_t* matchPosition);

// Run-length pairs (value, count 1..255). Encode returns 0 when the pairs would not be
// shorter than kGfsChunkSize (the attempt is dropped).
uint16_t RleEncode(const uint8_t* input, uint16_t length, uint8_t* output);
bool RleDecode(const uint8_t* input, uint16_t inputLength, uint8_t* output, uint16_t capacity, uint16_t* outputLength);

// Differences modulo 256 (first byte kept) and their running sums, in place.
void DeltaForward(uint8_t* bytes, uint16_t length);
void DeltaBackward(uint8_t* bytes, uint16_t length);
