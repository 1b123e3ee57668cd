#include "engine/graphics_config.h"

#include <cstdio>

#include "platform/win32/files.h"

ConfigReadResult ReadGraphicsConfig(const char* fileName, GraphicsConfig* config)
{
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) {
        return ConfigReadResult::Missing;
    }
    uint8_t bytes[kGraphicsConfigSize + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != (size_t)kGraphicsConfigSize) {
        char badName[MAX_PATH];
        if (std::snprintf(badName, sizeof badName, "%s.bad", fileName) < (int)sizeof badName) {
            PlatformRemoveFile(badName);
            PlatformRenameFile(fileName, badName);
        }
        return ConfigReadResult::Damaged;
    }
    DecodeGraphicsConfig(bytes, config);
    return ConfigReadResult::Ok;
}

bool WriteGraphicsConfig(const char* fileName, const GraphicsConfig& config)
{
    char tempName[MAX_PATH];
    if (std::snprintf(tempName, sizeof tempName, "%s.tmp", fileName) >= (int)sizeof tempName) {
        return false;
    }
    uint8_t bytes[kGraphicsConfigSize];
    EncodeGraphicsConfig(config, bytes);
    FILE* file = PlatformOpenFile(tempName, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || PlatformRenameFile(tempName, fileName) != 0) {
        PlatformRemoveFile(tempName);
        return false;
    }
    return true;
}
