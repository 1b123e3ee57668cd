#pragma once
// File access as the engine sees it. Every path goes through one lookup: '\' and '/'
// both separate components, and a component missing under its exact name is matched
// case-insensitively ("Data\System\StartUp.dat" opens data/system/startup.dat). New
// files keep the case they are given. Reads in text mode drop the '\r' of CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/types/win32_types.h"

// fopen through the lookup. A mode without 'b' is text mode. A directory is never opened
// (errno EISDIR), as a read of one would report a size it does not have. For reading only a
// regular file is opened (errno EINVAL otherwise), and never in a way that waits: a pipe
// would hold the open until something writes to it.
FILE* PlatformOpenFile(const char* path, const char* mode);
// True when the path names something other than a regular file or a directory (a pipe, a
// device, a socket): a file of that name that exists but is never read.
bool PlatformIsSpecialFile(const char* path);

// The host path a name resolves to (an existing file, or the path a new file would get,
// its existing directories matched by case). False when the result would not fit.
bool PlatformResolvePath(const char* path, char* out, size_t outSize);

// The size of an open regular file; false for anything else (a directory, a pipe, a device).
bool PlatformRegularFileSize(FILE* file, uint64_t* size);
// The last modification time of a file, in nanoseconds; false when it does not exist.
bool PlatformFileModifiedTime(const char* path, int64_t* nanoseconds);

// Takes an advisory lock on a file (created when missing, never truncated) for the rest of
// the process, so that two processes never write it at once. kLockHeld: another process
// holds it; kLockUnavailable: the file cannot be opened (then nothing else can write it
// either). A directory is locked as itself, which guards the files that are replaced in it.
enum PlatformLockResult {
    kLockTaken = 1,
    kLockHeld = 0,
    kLockUnavailable = -1
};
PlatformLockResult PlatformLockFileForProcess(const char* path);

int PlatformRemoveFile(const char* path);
int PlatformRenameFile(const char* from, const char* to);

// Working directory.
char* _getcwd(char* buffer, int size);
int _chdir(const char* path);
int _mkdir(const char* path);

// Find-first over one directory; the pattern's last component may hold '*' and '?',
// matched case-insensitively.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

struct _finddata_t {
    unsigned attrib;
    int64_t time_create;
    int64_t time_access;
    int64_t time_write;
    uint32_t size;
    char name[MAX_PATH];
};

intptr_t _findfirst(const char* pattern, _finddata_t* data);  // -1 when nothing matches
int _findnext(intptr_t handle, _finddata_t* data);            // -1 at the end
int _findclose(intptr_t handle);

#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

DWORD GetFileAttributesA(const char* path);
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
