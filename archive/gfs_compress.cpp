// Chunk compression of a save's data, and its reverse on load.
#include <cstdlib>
#include <cstring>

#include "archive/gfs_state.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "platform/types/little_endian.h"

namespace GFS {
namespace detail {

// Appends at the tail so chunks stay in data order; chunkCount becomes the count word Compress
// writes and is what makes Prepare skip the log bracket.
void AddChunk(Chunk* chunk)
{
    State& s = TheState();
    if (chunk == nullptr) {
        return;
    }
    chunk->next = nullptr;
    if (s.lastChunk != nullptr) {
        s.lastChunk->next = chunk;
    } else {
        s.firstChunk = chunk;
    }
    s.lastChunk = chunk;
    ++s.chunkCount;
}

}  // namespace detail

using detail::Chunk;
using detail::State;
using detail::TheState;

// Frees every chunk with MemFree and sets the count back to 0, so the next Prepare opens a new log
// bracket.
void FreeChunks()
{
    State& s = TheState();
    Chunk* chunk = s.firstChunk;
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        MemFree(chunk);
        chunk = next;
    }
    s.firstChunk = s.lastChunk = nullptr;
    s.chunkCount = 0;
}

namespace {

// Each record starts with a 4-byte head: the length as two little-endian bytes, the method byte
// and a zero byte.
constexpr uint32_t kChunkHeaderSize = 4;

Chunk* NewChunk()
{
    return static_cast<Chunk*>(MemAlloc(sizeof(Chunk), "GFSChunk", kTrackLineBuffer));
}

// The shortest of stored, run-length and LZ; on equal lengths the earlier form wins.
void CodeFullChunk(Chunk* chunk)
{
    uint8_t rle[kGfsChunkSize];
    // A run-length result of length 0 is taken below as unusable.
    const uint16_t rleLength = RleEncode(chunk->data, kGfsChunkSize, rle);
    uint8_t lz[kLzOutputCapacity];
    const uint16_t lzLength = LzEncode(chunk->data, lz, kGfsChunkSize);

    uint16_t best = kGfsChunkSize;
    if (rleLength != 0 && rleLength < best) {
        best = rleLength;
        chunk->method = kChunkRunLength;
    }
    // Only strictly shorter forms replace the current best, so run-length 100 against LZ 100 keeps
    // run-length.
    if (lzLength < best) {
        best = lzLength;
        chunk->method = kChunkLz;
    }
    // Only the winning form is copied over the plain bytes, and a stored chunk keeps them; the
    // winner is shorter than a chunk, so it fits chunk->data.
    if (chunk->method == kChunkRunLength) {
        std::memcpy(chunk->data, rle, rleLength);
    } else if (chunk->method == kChunkLz) {
        std::memcpy(chunk->data, lz, lzLength);
    }
    chunk->length = best;
}

// Decodes one record into out (room for a whole chunk); false for a malformed record.
bool DecodeChunk(const Chunk& chunk, uint8_t* out, uint16_t* outLength)
{
    switch (chunk.method) {
    case kChunkRunLength:
        return RleDecode(chunk.data, chunk.length, out, kGfsChunkSize, outLength);
    case kChunkLz:
        return LzDecode(chunk.data, chunk.length, out, kGfsChunkSize, outLength);
    case kChunkDeltaLz:
        if (!LzDecode(chunk.data, chunk.length, out, kGfsChunkSize, outLength)) {
            return false;
        }
        // The delta form is LZ-decoded first, then DeltaBackward undoes the delta in place over
        // the decoded length.
        DeltaBackward(out, *outLength);
        return true;
    default:  // any other method is taken as stored
        // Decompress has already checked each length against the chunk size, so the copy stays
        // within out.
        std::memcpy(out, chunk.data, chunk.length);
        *outLength = chunk.length;
        return true;
    }
}

}  // namespace

bool Compress()
{
    State& s = TheState();
    if (!IsActive()) {
        LogWarningLine("GFS : Compression failed, Save/Load is not active : no archive exists");
        return false;
    }
    // Data that already holds chunk records is not compressed again.
    if (s.header.compressed != 0) {
        LogWarningLine("GFS : Connot re-compress data");
        return false;
    }
    FreeChunks();
    const uint32_t plainSize = s.dataSize;
    const uint8_t* plain = detail::Data();
    // Starts at 4 for the chunk count word written before the records.
    uint64_t compressedSize = 4;
    uint32_t p = 0;
    while (p < plainSize) {
        Chunk* chunk = NewChunk();
        if (chunk == nullptr) {
            LogWarningLine("GFS : Compression failed, out of memory");
            FreeChunks();
            return false;
        }
        const uint32_t remaining = plainSize - p;
        // Chunks are full-size except the last: two and a half chunks of data give two full chunks
        // and one half chunk.
        const uint16_t length = remaining > kGfsChunkSize ? kGfsChunkSize : static_cast<uint16_t>(remaining);
        std::memcpy(chunk->data, plain + p, length);
        chunk->length = length;
        chunk->method = kChunkStored;
        // A final chunk of exactly full size also stays stored, since remaining then equals the
        // chunk size.
        if (remaining > kGfsChunkSize) {
            CodeFullChunk(chunk);  // the last chunk is always stored
        }
        detail::AddChunk(chunk);
        // Example: 10 bytes of data make one stored chunk of 4 + 4 + 10 = 18 bytes.
        compressedSize += kChunkHeaderSize + chunk->length;
        p += length;
    }
    // Incompressible data grows by 4 bytes a chunk: refuse before anything is rewritten,
    // so a failed save leaves nothing half-done.
    if (compressedSize > kDataCapacity) {
        LogWarningLine("GFS ERROR : Stack overflow - SAVE ABORTED");
        FreeChunks();
        return false;
    }

    const bool scramble = s.scramble;
    const bool compress = s.compress;
    const bool noScramble = s.noScramble;
    // Destroy resets the header, so it is copied here and put back after the re-prepare; it holds
    // the plain size and check sum ProcessSave set.
    const Header header = s.header;
    // false keeps the chunk list, which now holds the only copy of the data.
    Destroy(false);
    // A new zero-filled block; with chunks held, Prepare logs one line instead of opening a
    // bracket.
    if (Prepare(kModeSave, scramble, compress, noScramble) != 1) {
        FreeChunks();
        return false;
    }
    s.header = header;
    s.dataSize = 0;
    s.cursor = 0;

    uint32_t count = s.chunkCount;
    // Written first as the record count Decompress reads.
    Serialize(&count, 4, 0.0f);
    for (Chunk* chunk = s.firstChunk; chunk != nullptr && IsActive(); chunk = chunk->next) {
        uint8_t head[kChunkHeaderSize] = {static_cast<uint8_t>(chunk->length), static_cast<uint8_t>(chunk->length >> 8),
                                          chunk->method, 0};
        Serialize(head, kChunkHeaderSize, 0.0f);
        Serialize(chunk->data, chunk->length, 0.0f);
    }
    if (!IsActive()) {
        return false;
    }
    s.header.compressed = 1;
    // Example: 1000 plain bytes written as 400 give 60.0 percent; data that grew gives a negative
    // figure.
    const double ratio = plainSize == 0 ? 0.0 : (1.0 - static_cast<double>(s.dataSize) / plainSize) * 100.0;
    LogLine("Compression : %4.1f percent", ratio);
    return true;
}

bool Decompress()
{
    State& s = TheState();
    if (!IsActive()) {
        LogLine("GFS : Decompression failed, Save/Load is not active : no archive exists");
        return false;
    }
    if (s.header.compressed == 0) {
        LogLine("GFS : Data is not compressed");
        return false;
    }
    FreeChunks();
    // The stream is untrusted: every count and length is checked against the bytes that
    // are really there before it is used.
    const uint8_t* in = detail::Data();
    const uint32_t size = s.dataSize;
    if (size < 4) {
        LogWarningLine("GFS : Compressed data is truncated");
        return false;
    }
    const uint32_t count = ReadLittleEndian32(in);
    // Every record needs at least its 4-byte head, so 12 bytes of data allow at most 2 chunks;
    // count full chunks must also fit the data area, so decoding cannot outgrow it.
    if (count > (size - 4) / kChunkHeaderSize || static_cast<uint64_t>(count) * kGfsChunkSize > kDataCapacity) {
        LogWarningLine("GFS : Compressed data is corrupt : %u chunk(s)", count);
        return false;
    }
    uint32_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // The head and then the body of each record must lie inside the data.
        if (at + kChunkHeaderSize > size) {
            LogWarningLine("GFS : Compressed data is truncated");
            FreeChunks();
            return false;
        }
        const uint16_t length = static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
        const uint8_t method = in[at + 2];
        at += kChunkHeaderSize;
        if (length > kGfsChunkSize || at + length > size) {
            LogWarningLine("GFS : Compressed data is corrupt : chunk %u", i);
            FreeChunks();
            return false;
        }
        Chunk* chunk = NewChunk();
        if (chunk == nullptr) {
            FreeChunks();
            return false;
        }
        chunk->length = length;
        chunk->method = method;
        std::memcpy(chunk->data, in + at, length);
        at += length;
        detail::AddChunk(chunk);
    }
    // Every chunk's bytes are consumed here, so re-preparing sees a fully read archive.
    s.cursor = at;

    // Same swap as in Compress: the header survives Destroy as a copy and the chunks through
    // Destroy(false).
    const Header header = s.header;
    Destroy(false);
    if (Prepare(kModeLoad, false, false, false) != 1) {
        FreeChunks();
        return false;
    }
    s.header = header;
    s.dataSize = 0;
    uint32_t index = 0;
    for (Chunk* chunk = s.firstChunk; chunk != nullptr; chunk = chunk->next, ++index) {
        uint8_t plain[kGfsChunkSize];
        uint16_t plainLength = 0;
        // A record that fails to decode, or output past the data capacity, fails the load;
        // ProcessLoad then destroys the archive, chunks included.
        if (!DecodeChunk(*chunk, plain, &plainLength) || s.dataSize + plainLength > kDataCapacity) {
            LogWarningLine("GFS : Compressed data is corrupt : chunk %u", index);
            return false;
        }
        std::memcpy(detail::Data() + s.dataSize, plain, plainLength);
        s.dataSize += plainLength;
    }
    // The cursor goes back to 0 for the first field, and clearing the flag marks the data as
    // plain, so a second Decompress is refused.
    s.cursor = 0;
    s.header.compressed = 0;
    s.loadedSize = 0;
    return true;
}

}  // namespace GFS
