#include "archive/safe_file.h"

#include <cerrno>
#include <cstring>

#include "foundation/message_manager.h"
#include "platform/win32/atomic_file.h"

// Text and binary files are the same bytes here: the texts we write already use LF.
bool SaveFileReplacing(const char* fileName, const void* bytes, size_t size, const char* mode, int* error)
{
    (void)mode;
    int failure = 0;
    // A file written before it is ever read (a first compiled script) is cleaned here.
    if (fileName != nullptr) {
        RemoveStaleTemporaries(fileName);
    }
    if (fileName != nullptr && AtomicWriteFile(fileName, bytes, size, &failure)) {
        return true;
    }
    if (fileName == nullptr) {
        failure = EINVAL;
    }
    if (error != nullptr) {
        *error = failure;
    }
    if (fileName == nullptr) {
        return false;
    }
    LogWarningLine("File write failed, old file kept : %s", fileName);
    LogWarningLine("File write failed because : %s", std::strerror(failure));
    return false;
}
