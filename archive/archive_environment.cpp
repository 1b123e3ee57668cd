/*
 * Keeps the installed ArchiveEnvironment in one file-level pointer and forwards to it, doing
 * nothing while none is installed or the path is null.
 */
#include "archive/archive_environment.h"

namespace {
ArchiveEnvironment* gEnvironment = nullptr;
}

void SetArchiveEnvironment(ArchiveEnvironment* environment)
{
    gEnvironment = environment;
}

bool ArchiveChangeDir(const char* pathName)
{
    return gEnvironment != nullptr && pathName != nullptr && gEnvironment->ChangeDirByName(pathName);
}

void ArchiveStoreRegistryText(const char* valueName, const char* text)
{
    if (gEnvironment != nullptr) {
        gEnvironment->StoreRegistryText(valueName, text);
    }
}
