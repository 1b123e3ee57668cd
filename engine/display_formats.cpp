/*
 * Gives the bit count and the blank-padded name of each of fourteen Direct3D 8 colour and depth
 * formats from a fixed table. Both lookups use one linear search. FormatNameOr writes "UNKNOWN"
 * first and lets FormatName overwrite it, because FormatName leaves the buffer untouched for a
 * format outside the table.
 */
#include "engine/display_formats.h"

#include <cstdio>

namespace {

struct FormatRow {
    D3DFORMAT format;
    uint32_t bits;
    const char* name;
};

const FormatRow kFormats[] = {
    {D3DFMT_R5G6B5, 16, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, 16, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, 16, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, 16, "D3DFMT_A4R4G4B4"},
    {D3DFMT_D16_LOCKABLE, 16, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D15S1, 16, "D3DFMT_D15S1"},
    {D3DFMT_D16, 16, "D3DFMT_D16"},
    {D3DFMT_R8G8B8, 32, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, 32, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, 32, "D3DFMT_X8R8G8B8"},
    {D3DFMT_D32, 32, "D3DFMT_D32"},
    {D3DFMT_D24S8, 32, "D3DFMT_D24S8"},
    {D3DFMT_D24X8, 32, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, 32, "D3DFMT_D24X4S4"},
};

const FormatRow* FindFormat(D3DFORMAT format)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

void WritePadded(const char* name, char* out)
{
    // The left-aligned %-*s with a limit of kFormatNameWidth + 1 gives 20 characters plus the
    // terminator: "D3DFMT_D16", 10 characters, gets 10 trailing blanks.
    std::snprintf(out, kFormatNameWidth + 1, "%-*s", kFormatNameWidth, name);
}

}  // namespace

uint32_t FormatBits(D3DFORMAT format)
{
    const FormatRow* row = FindFormat(format);
    // 0 marks a format outside the table.
    return row != nullptr ? row->bits : 0;
}

void FormatName(D3DFORMAT format, char* out)
{
    const FormatRow* row = FindFormat(format);
    if (row != nullptr && out != nullptr) {
        WritePadded(row->name, out);
    }
}

void FormatNameOr(D3DFORMAT format, char* out)
{
    if (out == nullptr) {
        return;
    }
    WritePadded("UNKNOWN", out);
    FormatName(format, out);
}
