/*
 * Reads RIFF WAVE data through the mmio calls, either from a path or from a private copy of bytes
 * in memory. Both opens run ReadHeader, which builds a heap WAVEFORMATEX from the fmt chunk, then
 * FindData, which positions the file at the data chunk and records its size. Read then pulls sound
 * bytes straight from the mmio buffer, using dataChunk.cksize as the count still left, and Rewind
 * restores both by running FindData again. Close drops the file and the memory copy; the
 * destructor also frees the format.
 */
#include "sound/wave_file.h"

#include <cstring>

#include "foundation/memory_hooks.h"
#include "foundation/node_class.h"

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFormat = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr uint32_t kFormatCore = 16;  // the fmt chunk without cbSize

}  // namespace

WaveFile::WaveFile()
    : format(nullptr), file(nullptr), dataChunk{}, riffChunk{}, size(0), memoryMode(0), memorySize(0),
      memoryPosition(0), memoryBuffer(nullptr), open(0)
{
}

// Close runs only when the reader is open, so the memory copy and the format are freed here as
// well.
WaveFile::~WaveFile()
{
    if (open != 0) {
        Close();
    }
    MemFree(memoryBuffer);
    memoryBuffer = nullptr;
    FreeFormat();
}

void WaveFile::FreeFormat()
{
    MemFree(format);
    format = nullptr;
}

// A reader that is already open is kept as it is, even when given another path. The old format is
// freed before the open, so a failed open leaves none. The results of ReadHeader and FindData are
// not checked: the file counts as open either way.
bool WaveFile::Open(const char* path)
{
    memoryMode = 0;
    if (open != 0) {
        return true;
    }
    if (path == nullptr) {
        return false;
    }
    FreeFormat();
    file = mmioOpen(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (file == nullptr) {
        return false;
    }
    open = 1;
    ReadHeader();
    FindData();
    return true;
}

// The bytes are copied into a buffer this reader owns; at least one byte is allocated so empty
// input still gets a buffer. mmio reads from it through FOURCC_MEM, with its length capped at the
// LONG maximum. The copy is freed if the open fails.
bool WaveFile::OpenMemory(const uint8_t* data, uint32_t bytes)
{
    if (open != 0) {
        return true;
    }
    if (data == nullptr && bytes != 0) {
        return false;
    }
    FreeFormat();
    MemFree(memoryBuffer);
    memoryBuffer = static_cast<uint8_t*>(MemAllocRaw(bytes > 0 ? bytes : 1, "Wave Memory", kTrackLineBuffer));
    if (memoryBuffer == nullptr) {
        return false;
    }
    if (bytes > 0) {
        std::memcpy(memoryBuffer, data, bytes);
    }
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = reinterpret_cast<HPSTR>(memoryBuffer);
    info.cchBuffer = static_cast<LONG>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
    file = mmioOpen(nullptr, &info, MMIO_READ);
    if (file == nullptr) {
        MemFree(memoryBuffer);
        memoryBuffer = nullptr;
        return false;
    }
    memoryMode = 1;
    memorySize = bytes;
    memoryPosition = 0;
    open = 1;
    ReadHeader();
    FindData();
    return true;
}

// Finds the "data" chunk inside the RIFF chunk. Without one there is no sound data; a chunk
// that claims more than the file holds is cut to what is there.
bool WaveFile::FindData()
{
    size = 0;
    std::memset(&dataChunk, 0, sizeof(dataChunk));
    // riffChunk.dwDataOffset points at the WAVE form type; four bytes on is the first sub-chunk,
    // where the search begins.
    if (mmioSeek(file, static_cast<LONG>(riffChunk.dwDataOffset + 4), SEEK_SET) < 0) {
        return false;
    }
    MMCKINFO found{};
    found.ckid = kData;
    if (mmioDescend(file, &found, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        return false;
    }
    // Seeking to the end gives the file length, and the file is then put back at the start of the
    // data. Example: length 1000, data at 44 and a chunk claiming 2000 bytes give held 956, so
    // size becomes 956.
    const LONG length = mmioSeek(file, 0, SEEK_END);
    mmioSeek(file, static_cast<LONG>(found.dwDataOffset), SEEK_SET);
    const uint32_t held = length > static_cast<LONG>(found.dwDataOffset) ? length - found.dwDataOffset : 0;
    if (found.cksize > held) {
        found.cksize = held;
    }
    dataChunk = found;
    size = found.cksize;
    return true;
}

// The first chunk must be a RIFF chunk of form WAVE, and its fmt chunk must hold at least 16
// bytes. Those 16 bytes go at the front of the record, cbSize is written after them, and any extra
// bytes follow at sizeof(WAVEFORMATEX). PCM always gets cbSize 0.
bool WaveFile::ReadHeader()
{
    FreeFormat();
    std::memset(&riffChunk, 0, sizeof(riffChunk));
    if (file == nullptr || mmioSeek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    MMCKINFO riff{};
    if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF || riff.fccType != kWave) {
        return false;
    }
    riffChunk = riff;
    MMCKINFO chunk{};
    chunk.ckid = kFormat;
    if (mmioDescend(file, &chunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < kFormatCore) {
        return false;
    }
    uint8_t core[kFormatCore];
    if (mmioRead(file, reinterpret_cast<HPSTR>(core), kFormatCore) != static_cast<LONG>(kFormatCore)) {
        return false;
    }
    WORD tag = 0;
    std::memcpy(&tag, core, sizeof(tag));
    WORD extra = 0;
    bool extraRead = true;
    if (tag != WAVE_FORMAT_PCM && chunk.cksize >= kFormatCore + 2) {
        // A format without room for its extra size has none; the extra bytes never reach
        // past the chunk.
        uint8_t sizeBytes[2];
        if (mmioRead(file, reinterpret_cast<HPSTR>(sizeBytes), 2) != 2) {
            return false;
        }
        extra = static_cast<WORD>(sizeBytes[0] | (sizeBytes[1] << 8));
        // Example: a 20-byte chunk claiming 10 extra bytes leaves room for 2, so extra becomes 2.
        const uint32_t room = chunk.cksize - (kFormatCore + 2);
        if (extra > room) {
            extra = static_cast<WORD>(room > 0xFFFF ? 0xFFFF : room);
        }
    }
    const uint32_t total = sizeof(WAVEFORMATEX) + extra;
    uint8_t* bytes = static_cast<uint8_t*>(MemAlloc(total, "Wave Format", kTrackLineBuffer));
    if (bytes == nullptr) {
        return false;
    }
    std::memcpy(bytes, core, kFormatCore);
    std::memcpy(bytes + kFormatCore, &extra, sizeof(extra));
    if (extra > 0) {
        extraRead = mmioRead(file, reinterpret_cast<HPSTR>(bytes + sizeof(WAVEFORMATEX)), extra) == extra;
    }
    format = reinterpret_cast<WAVEFORMATEX*>(bytes);
    // Ascending moves past the fmt chunk; if that or the read of the extra bytes fails, the format
    // is freed and false is returned.
    if (mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR && extraRead) {
        return true;
    }
    FreeFormat();
    return false;
}

// Copies byte by byte from mmio's own buffer: the info is fetched, the buffer is advanced whenever
// it runs dry, and the info is put back so mmio knows the new position. Example: with 100 bytes
// left, an n of 256 copies 100 and leaves 0, so every later call returns 0 until Rewind.
uint32_t WaveFile::Read(uint8_t* dst, uint32_t n)
{
    if (dst == nullptr || file == nullptr) {
        return 0;
    }
    MMIOINFO info{};
    if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) {
        return 0;
    }
    const uint32_t count = n < dataChunk.cksize ? n : dataChunk.cksize;
    dataChunk.cksize -= count;
    for (uint32_t i = 0; i < count; ++i) {
        if (info.pchNext >= info.pchEndRead) {
            if (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext >= info.pchEndRead) {
                return 0;
            }
        }
        dst[i] = static_cast<uint8_t>(*info.pchNext++);
    }
    if (mmioSetInfo(file, &info, 0) != MMSYSERR_NOERROR) {
        return 0;
    }
    return count;
}

// Works only on an open reader; FindData resets the remaining count and position to the whole data
// chunk.
bool WaveFile::Rewind()
{
    if (open == 0) {
        return false;
    }
    return FindData();
}

// Returns false if the reader is not open. The memory copy goes with the file, so a later
// OpenMemory copies its bytes again.
bool WaveFile::Close()
{
    if (open == 0) {
        return false;
    }
    open = 0;
    mmioClose(file, 0);
    file = nullptr;
    MemFree(memoryBuffer);
    memoryBuffer = nullptr;
    memoryMode = 0;
    memorySize = 0;
    memoryPosition = 0;
    return true;
}
