#pragma once
#include <cstddef>
// The mode-search criteria, and "Graphics.cfg", which stores them as a raw 48-byte record.
#include <cstdint>

#include "platform/types/win32_types.h"

enum GraphicsConfigFlag : uint32_t {
    kConfigWidth = 0x001,
    kConfigHeight = 0x002,
    kConfigColourBits = 0x004,
    kConfigWindowed = 0x008,
    kConfigAlphaBlend = 0x010,
    kConfigAlphaTexture = 0x020,
    kConfigSpecular = 0x040,
    kConfigDepthBits = 0x080,
    kConfigStencilBits = 0x100,
    kConfigMinRefresh = 0x200,
    kConfigMaxRefresh = 0x400,
    kConfigAdapterGuid = 0x800,
};

struct GraphicsConfig {
    uint32_t flags;
    int32_t width;
    int32_t height;
    uint32_t colourBits;
    uint32_t depthBits;
    uint32_t stencilBits;
    uint32_t minRefresh;
    uint32_t maxRefresh;
    GUID adapterGuid;
};
static_assert(sizeof(GraphicsConfig) == 48, "Graphics.cfg is a 48-byte record");

constexpr int kGraphicsConfigSize = 48;
constexpr const char* kGraphicsConfigFile = "Graphics.cfg";

// The record in the file's byte order (little-endian, no header).
void EncodeGraphicsConfig(const GraphicsConfig& config, uint8_t out[kGraphicsConfigSize]);
void DecodeGraphicsConfig(const uint8_t in[kGraphicsConfigSize], GraphicsConfig* config);

enum class ConfigReadResult {
    Ok,
    Missing,
    Damaged,         // moved aside, its name in kept
    DamagedNotKept,  // could not be moved aside: it must not be overwritten
    NotARegularFile  // a pipe, a device: never read, moved or overwritten
};

// Reads the file in the working directory. A file of any other size than 48 bytes is
// damaged: it is kept under the first free "<name>.bad" name (so that neither the next save
// nor a later damaged file destroys it) and the result says so; config is then left as it
// was.
ConfigReadResult ReadGraphicsConfig(const char* fileName, GraphicsConfig* config, char* kept = nullptr,
                                    size_t keptSize = 0);

// Writes the file through a temporary file, flushed, and a rename, so that a failed write
// never leaves a half record behind; a file that already holds the record is left alone.
// False when it could not be written.
bool WriteGraphicsConfig(const char* fileName, const GraphicsConfig& config);

bool SameGuid(const GUID& a, const GUID& b);
