/*
 * Converts a GraphicsConfig to and from its 48-byte little-endian record one field at a time, so
 * the bytes do not depend on the host's struct layout. It also compares adapter GUIDs part by
 * part. The file reader and writer use these for every record.
 */
#include "engine/graphics_config.h"

#include <cstring>

#include "platform/types/little_endian.h"

void EncodeGraphicsConfig(const GraphicsConfig& c, uint8_t out[kGraphicsConfigSize])
{
    WriteLittleEndian32(out + 0, c.flags);
    // Width and height are cast to unsigned, so a size of -1 is stored as 0xFFFFFFFF and decodes
    // back to -1.
    WriteLittleEndian32(out + 4, static_cast<uint32_t>(c.width));
    WriteLittleEndian32(out + 8, static_cast<uint32_t>(c.height));
    WriteLittleEndian32(out + 12, c.colourBits);
    WriteLittleEndian32(out + 16, c.depthBits);
    WriteLittleEndian32(out + 20, c.stencilBits);
    WriteLittleEndian32(out + 24, c.minRefresh);
    WriteLittleEndian32(out + 28, c.maxRefresh);
    // The GUID fills the last 16 bytes: Data1 takes 4, Data2 and Data3 take 2 each, and Data4 is
    // copied as 8 raw bytes, ending at byte 48.
    WriteLittleEndian32(out + 32, c.adapterGuid.Data1);
    WriteLittleEndian16(out + 36, c.adapterGuid.Data2);
    WriteLittleEndian16(out + 38, c.adapterGuid.Data3);
    std::memcpy(out + 40, c.adapterGuid.Data4, 8);
}

void DecodeGraphicsConfig(const uint8_t in[kGraphicsConfigSize], GraphicsConfig* c)
{
    c->flags = ReadLittleEndian32(in + 0);
    c->width = static_cast<int32_t>(ReadLittleEndian32(in + 4));
    c->height = static_cast<int32_t>(ReadLittleEndian32(in + 8));
    c->colourBits = ReadLittleEndian32(in + 12);
    c->depthBits = ReadLittleEndian32(in + 16);
    c->stencilBits = ReadLittleEndian32(in + 20);
    c->minRefresh = ReadLittleEndian32(in + 24);
    c->maxRefresh = ReadLittleEndian32(in + 28);
    c->adapterGuid.Data1 = ReadLittleEndian32(in + 32);
    c->adapterGuid.Data2 = ReadLittleEndian16(in + 36);
    c->adapterGuid.Data3 = ReadLittleEndian16(in + 38);
    std::memcpy(c->adapterGuid.Data4, in + 40, 8);
}

// Two GUIDs are equal only when all four parts match.
bool SameGuid(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}
