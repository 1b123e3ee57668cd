/*
 * Reads bytes from a buffer in memory through one position. Begin resets the reader, SetLimit
 * bounds skips and seeks, and every typed read goes through Read. Read checks against the buffer's
 * size and zero-fills on failure, so the typed readers return 0 after any error.
 */
#include "scene/models/input_3ds.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "platform/types/little_endian.h"

void Input3ds::Begin(const uint8_t* bytes, uint32_t byteSize)
{
    data = bytes;
    // A null buffer gets size 0, so the first read fails.
    size = bytes != nullptr ? byteSize : 0;
    byteCount = 0;
    limit = 0;
    failed = false;
}

void Input3ds::SetLimit(uint32_t declared)
{
    limit = declared < size ? declared : size;
}

void Input3ds::Fail(const char* message)
{
    if (!failed) {
        failed = true;
        LogErrorLine("%s", message);
    }
}

bool Input3ds::Read(void* out, uint32_t n)
{
    // Zeroed before any check, so a caller that ignores the result still reads 0.
    std::memset(out, 0, n);
    if (failed) {
        return false;
    }
    // Written as a subtraction that cannot wrap: byteCount never passes size, because Read, Skip
    // and SeekTo each keep it within size or within limit, which is at most size.
    if (n > size - byteCount) {
        Fail("Unexpected end of 3DS file");
        return false;
    }
    std::memcpy(out, data + byteCount, n);
    byteCount += n;
    return true;
}

uint8_t Input3ds::U8()
{
    uint8_t value;
    Read(&value, 1);
    return value;
}

uint16_t Input3ds::U16()
{
    uint8_t b[2];
    Read(b, 2);
    return ReadLittleEndian16(b);
}

uint32_t Input3ds::U32()
{
    uint8_t b[4];
    Read(b, 4);
    return ReadLittleEndian32(b);
}

float Input3ds::F32()
{
    const uint32_t bits = U32();
    float value;
    // Reinterprets the little-endian bits as a float through memcpy rather than a pointer cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool Input3ds::Skip(uint32_t n)
{
    if (failed) {
        return false;
    }
    // Widened to 64 bits so a large n cannot wrap around past the limit.
    if (static_cast<uint64_t>(byteCount) + n > limit) {
        Fail("attempted oversized skip");
        return false;
    }
    byteCount += n;
    return true;
}

bool Input3ds::SeekTo(uint32_t position)
{
    if (failed) {
        return false;
    }
    if (position > limit) {
        Fail("attempted oversized skip");
        return false;
    }
    byteCount = position;
    return true;
}
