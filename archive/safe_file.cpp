#include "archive/safe_file.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "platform/win32/atomic_file.h"

// Text and binary files are the same bytes here: the texts we write already use LF.
bool SaveFileReplacing(const char* fileName, const void* bytes, size_t size, const char* mode)
{
    (void)mode;
    if (fileName == nullptr) return false;
    int error = 0;
    if (AtomicWriteFile(fileName, bytes, size, &error)) return true;
    LogWarningLine("File write failed, old file kept : %s", fileName);
    LogWarningLine("File write failed because : %s", std::strerror(error));
    return false;
}
