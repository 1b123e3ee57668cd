/*
 * Read-only mmio calls over a stdio file or a caller's block of memory. Each handle keeps one 8 KB
 * read-ahead window. Reads, seeks and RIFF chunk walks move bufferPos inside that window and
 * refill it from bufferAt + bufferFill once it is used up. A seek outside the window only records
 * the offset and leaves the buffer empty, so the next read fills from there. mmioGetInfo,
 * mmioSetInfo and mmioAdvance show the window itself, so a caller can take bytes straight from it
 * and hand back its new position.
 */
#include "platform/mmio/mmio.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/types/little_endian.h"
#include "platform/win32/files.h"

// One open file: a read-ahead buffer over a file or a block of memory. Offsets are 64-bit
// inside so that sizes read from the file cannot overflow the arithmetic.
struct HMMIO__ {
    static constexpr int32_t kBufferSize = 8192;

    FILE* file = nullptr;
    // This points at the caller's block, which is neither copied nor freed here.
    const uint8_t* memory = nullptr;
    int64_t length = 0;      // bytes in the file
    int64_t bufferAt = 0;    // file offset of buffer[0]
    int32_t bufferFill = 0;  // bytes valid in buffer
    int32_t bufferPos = 0;   // next byte to hand out
    char buffer[kBufferSize];
};

namespace {

int64_t Position(const HMMIO__* io)
{
    // Still right when the buffer is empty after SeekTo, because bufferPos is then 0.
    return io->bufferAt + io->bufferPos;
}

// Reads ahead from offset; the buffer is empty at or beyond the end.
void FillAt(HMMIO__* io, int64_t offset)
{
    io->bufferAt = offset;
    io->bufferPos = 0;
    io->bufferFill = 0;
    // A negative offset, or one at or past the end, leaves the buffer empty, which mmioRead takes
    // as end of file.
    if (offset < 0 || offset >= io->length) {
        return;
    }
    int64_t want = io->length - offset;
    if (want > HMMIO__::kBufferSize) {
        want = HMMIO__::kBufferSize;
    }
    if (io->memory != nullptr) {
        std::memcpy(io->buffer, io->memory + offset, static_cast<size_t>(want));
        io->bufferFill = static_cast<int32_t>(want);
        return;
    }
    if (std::fseek(io->file, static_cast<long>(offset), SEEK_SET) != 0) {
        return;
    }
    // A short read leaves fewer bytes filled, and a read of nothing makes mmioRead stop.
    io->bufferFill = static_cast<int32_t>(std::fread(io->buffer, 1, static_cast<size_t>(want), io->file));
}

void SeekTo(HMMIO__* io, int64_t offset)
{
    // A target from the first byte of the window to one past its last moves only bufferPos: a
    // window at 8192 holding 8192 bytes puts offset 10000 at position 1808.
    if (offset >= io->bufferAt && offset <= io->bufferAt + io->bufferFill) {
        io->bufferPos = static_cast<int32_t>(offset - io->bufferAt);
        return;
    }
    // Past the window the buffer is emptied at the target, so bufferAt + bufferFill equals the
    // target and the next read fills from there.
    io->bufferAt = offset;
    io->bufferFill = 0;
    io->bufferPos = 0;
}

// Reads exactly n bytes or reports false.
bool ReadExact(HMMIO__* io, void* dst, int32_t n)
{
    return mmioRead(io, static_cast<HPSTR>(dst), n) == n;
}

}  // namespace

HMMIO mmioOpenA(const char* path, MMIOINFO* info, DWORD flags)
{
    // Any write mode gets null; only reading is offered.
    if ((flags & (MMIO_WRITE | MMIO_READWRITE)) != 0) {
        return nullptr;
    }
    HMMIO io = new (std::nothrow) HMMIO__;
    if (io == nullptr) {
        return nullptr;
    }
    // With FOURCC_MEM and no path, reads come from the caller's block; a null block is accepted
    // only with size 0.
    if (path == nullptr && info != nullptr && info->fccIOProc == FOURCC_MEM) {
        if (info->pchBuffer == nullptr && info->cchBuffer != 0) {
            delete io;
            return nullptr;
        }
        io->memory = reinterpret_cast<const uint8_t*>(info->pchBuffer);
        io->length = info->cchBuffer > 0 ? info->cchBuffer : 0;
        return io;
    }
    if (path == nullptr) {
        delete io;
        return nullptr;
    }
    io->file = PlatformOpenFile(path, "rb");
    if (io->file == nullptr) {
        delete io;
        return nullptr;
    }
    // If the size cannot be found, length stays 0 and every read returns nothing.
    if (std::fseek(io->file, 0, SEEK_END) == 0) {
        const long end = std::ftell(io->file);
        io->length = end > 0 ? end : 0;
    }
    return io;
}

MMRESULT mmioClose(HMMIO file, UINT flags)
{
    (void)flags;
    // The handle is freed even when fclose fails; only the result tells of it.
    if (file == nullptr) {
        return MMIOERR_CANNOTCLOSE;
    }
    MMRESULT result = MMSYSERR_NOERROR;
    if (file->file != nullptr && std::fclose(file->file) != 0) {
        result = MMIOERR_CANNOTCLOSE;
    }
    delete file;
    return result;
}

LONG mmioRead(HMMIO file, HPSTR buffer, LONG bytes)
{
    if (file == nullptr || buffer == nullptr || bytes < 0) {
        return -1;
    }
    LONG done = 0;
    // Copies out of the window, refilling it when used up. Reading 10000 bytes from the start
    // copies 8192, refills, then copies 1808. At end of file it returns the count so far, which
    // may be 0.
    while (done < bytes) {
        if (file->bufferPos >= file->bufferFill) {
            FillAt(file, file->bufferAt + file->bufferFill);
            if (file->bufferFill == 0) {
                break;
            }
        }
        int32_t take = file->bufferFill - file->bufferPos;
        if (take > bytes - done) {
            take = bytes - done;
        }
        std::memcpy(buffer + done, file->buffer + file->bufferPos, static_cast<size_t>(take));
        file->bufferPos += take;
        done += take;
    }
    return done;
}

LONG mmioSeek(HMMIO file, LONG offset, int origin)
{
    if (file == nullptr) {
        return -1;
    }
    int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = Position(file);
    } else if (origin == SEEK_END) {
        base = file->length;
    } else if (origin != SEEK_SET) {
        return -1;
    }
    const int64_t target = base + offset;
    // Results stay within non-negative 32-bit values. SEEK_END with -4 on a 100-byte file gives
    // 96. A target past the end is allowed, and reads there return 0.
    if (target < 0 || target > INT32_MAX) {
        return -1;
    }
    SeekTo(file, target);
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags)
{
    if (file == nullptr || chunk == nullptr) {
        return MMIOERR_CANNOTREAD;
    }
    // The search stays inside the parent's data, or the whole file at top level.
    const int64_t end = parent != nullptr ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : file->length;
    for (;;) {
        const int64_t at = Position(file);
        if (at + 8 > end) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        uint8_t header[8];
        if (!ReadExact(file, header, 8)) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        MMCKINFO found{};
        found.ckid = ReadLittleEndian32(header);
        found.cksize = ReadLittleEndian32(header + 4);
        const int64_t dataOffset = at + 8;
        if (dataOffset > INT32_MAX) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        found.dwDataOffset = static_cast<DWORD>(dataOffset);
        // RIFF and LIST chunks carry a 4-byte form type counted in cksize, so a smaller size is
        // rejected. On a match the position is left after the form type, at the list's first
        // subchunk.
        const bool hasForm = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (hasForm) {
            uint8_t form[4];
            if (found.cksize < 4 || !ReadExact(file, form, 4)) {
                return MMIOERR_CHUNKNOTFOUND;
            }
            found.fccType = ReadLittleEndian32(form);
        }
        bool match = true;
        // With none of the find flags, the first chunk found matches.
        if ((flags & MMIO_FINDCHUNK) != 0) {
            match = found.ckid == chunk->ckid;
        } else if ((flags & MMIO_FINDRIFF) != 0) {
            match = found.ckid == FOURCC_RIFF && found.fccType == chunk->fccType;
        } else if ((flags & MMIO_FINDLIST) != 0) {
            match = found.ckid == FOURCC_LIST && found.fccType == chunk->fccType;
        }
        if (match) {
            *chunk = found;
            return MMSYSERR_NOERROR;
        }
        // Chunk data is padded to an even size: a 7-byte chunk with data at 20 is followed by the
        // next header at 28.
        const int64_t next = dataOffset + found.cksize + (found.cksize & 1);
        if (next > end || next > INT32_MAX) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        SeekTo(file, next);
    }
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags)
{
    (void)flags;
    if (file == nullptr || chunk == nullptr) {
        return MMIOERR_CANNOTSEEK;
    }
    // Moves past the chunk's data and pad byte, where a following mmioDescend reads the next
    // sibling.
    const int64_t next = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    if (next > INT32_MAX) {
        return MMIOERR_CANNOTSEEK;
    }
    SeekTo(file, next);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, UINT flags)
{
    (void)flags;
    if (file == nullptr || info == nullptr) {
        return MMIOERR_CANNOTREAD;
    }
    // lBufOffset is the file offset of the buffer's first byte; lDiskOffset is where the next
    // refill will read.
    std::memset(info, 0, sizeof(*info));
    info->dwFlags = MMIO_READ | MMIO_ALLOCBUF;
    info->cchBuffer = HMMIO__::kBufferSize;
    // These pointers are into the handle's own buffer and stay meaningful only until a call
    // refills it.
    info->pchBuffer = file->buffer;
    info->pchNext = file->buffer + file->bufferPos;
    info->pchEndRead = file->buffer + file->bufferFill;
    info->pchEndWrite = file->buffer + HMMIO__::kBufferSize;
    info->lBufOffset = static_cast<LONG>(file->bufferAt);
    info->lDiskOffset = static_cast<LONG>(file->bufferAt + file->bufferFill);
    info->hmmio = file;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, UINT flags)
{
    (void)flags;
    // Only an info from this handle is accepted, and it can move the read position only within the
    // bytes already filled.
    if (file == nullptr || info == nullptr || info->pchBuffer != file->buffer) {
        return MMIOERR_CANNOTREAD;
    }
    const ptrdiff_t next = info->pchNext - file->buffer;
    if (next < 0 || next > file->bufferFill) {
        return MMIOERR_CANNOTREAD;
    }
    file->bufferPos = static_cast<int32_t>(next);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, UINT flags)
{
    if (file == nullptr || info == nullptr || (flags & MMIO_WRITE) != 0) {
        return MMIOERR_CANNOTREAD;
    }
    if (info->pchBuffer != file->buffer) {
        return MMIOERR_UNBUFFERED;
    }
    // A position outside the filled bytes counts as the end of them. The window refills from the
    // caller's position, so at end of file pchNext equals pchEndRead afterwards.
    ptrdiff_t next = info->pchNext - file->buffer;
    if (next < 0 || next > file->bufferFill) {
        next = file->bufferFill;
    }
    FillAt(file, file->bufferAt + next);
    return mmioGetInfo(file, info, 0);
}
