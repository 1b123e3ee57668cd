/*
 * Reads and writes the record file through the platform file helpers. A read first removes stale
 * temporaries and accepts exactly 48 bytes; any other size hands the file to KeepDamagedFile. A
 * write encodes the record and goes through the atomic, change-skipping helper.
 */
#include "engine/graphics_config.h"

#include <cstdio>

#include "platform/win32/atomic_file.h"
#include "platform/win32/files.h"

ConfigReadResult ReadGraphicsConfig(const char* fileName, GraphicsConfig* config, char* kept, size_t keptSize)
{
    if (kept != nullptr && keptSize > 0) {
        kept[0] = '\0';
    }
    RemoveStaleTemporaries(fileName);
    FILE* file = PlatformOpenFile(fileName, "rb");
    if (file == nullptr) {
        // A failed open is told apart: a special file is reported so that it is never moved or
        // written, and anything else counts as missing.
        return PlatformIsSpecialFile(fileName) ? ConfigReadResult::NotARegularFile : ConfigReadResult::Missing;
    }
    // One extra byte shows when a file is too long: reading 49 bytes marks it as damaged, just as
    // a short read does.
    uint8_t bytes[kGraphicsConfigSize + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != static_cast<size_t>(kGraphicsConfigSize)) {
        return KeepDamagedFile(fileName, kept, keptSize) ? ConfigReadResult::Damaged : ConfigReadResult::DamagedNotKept;
    }
    DecodeGraphicsConfig(bytes, config);
    return ConfigReadResult::Ok;
}

bool WriteGraphicsConfig(const char* fileName, const GraphicsConfig& config)
{
    uint8_t bytes[kGraphicsConfigSize];
    EncodeGraphicsConfig(config, bytes);
    return AtomicWriteFileIfChanged(fileName, bytes, sizeof bytes);
}
