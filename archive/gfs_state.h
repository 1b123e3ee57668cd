#pragma once
// The single archive's state, shared by the archive's own source files only.
#include <cstdint>

#include "archive/gfs.h"
#include "archive/lz_codec.h"

namespace GFS::detail {

// One compressed chunk, kept on the chunk list from compression until Destroy(true).
struct Chunk {
    Chunk* next;
    uint16_t length;
    uint8_t method;
    uint8_t spare;
    uint8_t data[kGfsChunkSize];
};

constexpr int kKeyTableSize = 512;
// A new archive clears only the table's start: the rest of a key set before it stays.
constexpr int kKeyTableClearedByPrepare = 128;

struct State {
    float codeVersion = 1.0f;
    int mode = kModeNone;
    bool scramble = false;
    bool compress = false;
    bool noScramble = false;
    uint8_t* block = nullptr;
    Header header{};
    uint32_t dataSize = 0;    // bytes of data in the data area
    uint32_t cursor = 0;      // read or write position in the data area
    uint32_t loadedSize = 0;  // bytes of the block that a load read from its file; 0 = whole block
    Chunk* firstChunk = nullptr;
    Chunk* lastChunk = nullptr;
    uint32_t chunkCount = 0;
    uint32_t keyWord = 0;
    uint8_t keyTable[kKeyTableSize] = {};
};

State& TheState();

inline uint8_t* Data()
{
    return TheState().block + kHeaderSize;
}

uint32_t ByteSum(const uint8_t* bytes, uint32_t count);
void AddChunk(Chunk* chunk);
void WriteHeaderToBlock();
void ReadHeaderFromBlock();

}  // namespace GFS::detail
