#include "engine/graphics_config.h"

#include <cstring>

namespace {

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t GetU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

void EncodeGraphicsConfig(const GraphicsConfig& c, uint8_t out[kGraphicsConfigSize])
{
    PutU32(out + 0, c.flags);
    PutU32(out + 4, (uint32_t)c.width);
    PutU32(out + 8, (uint32_t)c.height);
    PutU32(out + 12, c.colourBits);
    PutU32(out + 16, c.depthBits);
    PutU32(out + 20, c.stencilBits);
    PutU32(out + 24, c.minRefresh);
    PutU32(out + 28, c.maxRefresh);
    PutU32(out + 32, c.adapterGuid.Data1);
    out[36] = (uint8_t)c.adapterGuid.Data2;
    out[37] = (uint8_t)(c.adapterGuid.Data2 >> 8);
    out[38] = (uint8_t)c.adapterGuid.Data3;
    out[39] = (uint8_t)(c.adapterGuid.Data3 >> 8);
    std::memcpy(out + 40, c.adapterGuid.Data4, 8);
}

void DecodeGraphicsConfig(const uint8_t in[kGraphicsConfigSize], GraphicsConfig* c)
{
    c->flags = GetU32(in + 0);
    c->width = (int32_t)GetU32(in + 4);
    c->height = (int32_t)GetU32(in + 8);
    c->colourBits = GetU32(in + 12);
    c->depthBits = GetU32(in + 16);
    c->stencilBits = GetU32(in + 20);
    c->minRefresh = GetU32(in + 24);
    c->maxRefresh = GetU32(in + 28);
    c->adapterGuid.Data1 = GetU32(in + 32);
    c->adapterGuid.Data2 = (WORD)(in[36] | (in[37] << 8));
    c->adapterGuid.Data3 = (WORD)(in[38] | (in[39] << 8));
    std::memcpy(c->adapterGuid.Data4, in + 40, 8);
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}
