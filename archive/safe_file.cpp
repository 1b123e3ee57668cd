#include "archive/safe_file.h"

#include <cstdio>

#include "foundation/message_manager.h"
#include "platform/win32/files.h"

// Writes the whole image to a file beside the target and renames it over the target, so
// a failed write (a full disk) never leaves a partial file or loses the old one.
bool SaveFileReplacing(const char* fileName, const void* bytes, size_t size, const char* mode)
{
    char temporary[MAX_PATH + 8];
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", fileName) >= static_cast<int>(sizeof temporary)) {
        LogWarningLine("File name is too long : %s", fileName);
        return false;
    }
    FILE* file = PlatformOpenFile(temporary, mode);
    if (file == nullptr) {
        LogWarningLine("File cannot be created : %s", fileName);
        return false;
    }
    const bool written = (size == 0 || std::fwrite(bytes, 1, size, file) == size);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        LogWarningLine("File write failed, old file kept : %s", fileName);
        PlatformRemoveFile(temporary);
        return false;
    }
    if (PlatformRenameFile(temporary, fileName) != 0) {
        LogWarningLine("File cannot replace the old file : %s", fileName);
        PlatformRemoveFile(temporary);
        return false;
    }
    return true;
}
