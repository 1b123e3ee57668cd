/*
 * Replaces a file's content by writing a pid-named temporary beside it, flushing it, renaming it
 * over the file and syncing the directory. It also moves damaged files to free ".bad" names and
 * sweeps temporaries whose writer is gone. Every public call first resolves the path through
 * PlatformResolvePath into a 4096-byte buffer, and reports failures as errno values through the
 * optional error pointer. The temporary name AtomicWriteFile makes ("<resolved>.tmp<pid>") is the
 * pattern RemoveStaleTemporaries matches, so the two must change together.
 */
#include "platform/win32/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/files.h"

namespace {

constexpr size_t kPathSize = 4096;
// Bounds the ".bad" names tried: ".bad", then ".bad.1" through ".bad.999". When every one is
// taken, KeepDamagedFile fails with EEXIST.
constexpr int kMaxBadCopies = 1000;

void SetError(int* error, int value)
{
    if (error != nullptr) {
        *error = value;
    }
}

// Loops because write may store fewer bytes than asked. An interrupted call is retried; any other
// error returns false with errno still set for the caller.
bool WriteAll(int fd, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The directory part of a resolved path ("." when it has none), for the fsync after rename.
void DirectoryOf(const char* path, char* out, size_t outSize)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::snprintf(out, outSize, ".");
    } else if (slash == path) {
        std::snprintf(out, outSize, "/");
    } else {
        // Copies everything before the last slash, so "a/b/c" gives "a/b".
        std::snprintf(out, outSize, "%.*s", static_cast<int>(slash - path), path);
    }
}

// The rename itself lives in the directory; without this a power cut may undo it.
void SyncDirectory(const char* resolved)
{
    char directory[kPathSize];
    DirectoryOf(resolved, directory, sizeof directory);
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ::fsync(fd);
    ::close(fd);
}

bool SameContent(const char* resolved, const void* bytes, size_t size)
{
    // Whatever stands there is compared, never waited for (a pipe would hold a plain open).
    const int fd = ::open(resolved, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    // Anything that is not a regular file, or whose length differs, is different at once; the loop
    // reads only when the lengths match.
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == size;
    const unsigned char* expected = static_cast<const unsigned char*>(bytes);
    unsigned char buffer[8192];
    size_t at = 0;
    while (same && at < size) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of zero bytes (the file shrank) or one running past size (the file grew since
        // fstat) both count as different.
        if (got <= 0 || at + static_cast<size_t>(got) > size) {
            same = false;
            break;
        }
        same = std::memcmp(buffer, expected + at, static_cast<size_t>(got)) == 0;
        at += static_cast<size_t>(got);
    }
    ::close(fd);
    return same;
}

bool ProcessIsGone(long pid)
{
    // The own pid is never gone, and pid 0 or below would make kill probe a process group rather
    // than one process.
    if (pid <= 0 || pid == static_cast<long>(::getpid())) {
        return false;
    }
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool AtomicWriteFile(const char* path, const void* bytes, size_t size, int* error)
{
    SetError(error, 0);
    char resolved[kPathSize];
    // Null bytes with size 0 is accepted and writes an empty file. A failed resolve is reported as
    // ENAMETOOLONG.
    if (path == nullptr || (bytes == nullptr && size != 0) || !PlatformResolvePath(path, resolved, sizeof resolved)) {
        SetError(error, path == nullptr ? EINVAL : ENAMETOOLONG);
        return false;
    }
    char temporary[kPathSize];
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp%ld", resolved, static_cast<long>(::getpid())) >=
        static_cast<int>(sizeof temporary)) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    // O_TRUNC empties a leftover temporary of an earlier process that happened to have the same
    // pid.
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, errno);
        return false;
    }
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // errno is captured here because the close below may change it.
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // The rename replaces the file in one step, so readers see either the old content or the new,
    // never a mix.
    if (ok && ::rename(temporary, resolved) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary);
        SetError(error, failure);
        return false;
    }
    // A failed directory sync is ignored; the result is already true once the rename succeeded.
    SyncDirectory(resolved);
    return true;
}

bool AtomicWriteFileIfChanged(const char* path, const void* bytes, size_t size, bool* changed, int* error)
{
    if (changed != nullptr) {
        *changed = false;
    }
    char resolved[kPathSize];
    // A failed resolve or a mismatch falls through to the full write, which reports its own
    // errors. On a match, changed stays false.
    if (path != nullptr && PlatformResolvePath(path, resolved, sizeof resolved) && SameContent(resolved, bytes, size)) {
        SetError(error, 0);
        return true;
    }
    const bool written = AtomicWriteFile(path, bytes, size, error);
    if (changed != nullptr) {
        *changed = written;
    }
    return written;
}

bool KeepDamagedFile(const char* path, char* kept, size_t keptSize, int* error)
{
    SetError(error, 0);
    if (kept != nullptr && keptSize > 0) {
        kept[0] = '\0';
    }
    char resolved[kPathSize];
    if (path == nullptr || !PlatformResolvePath(path, resolved, sizeof resolved)) {
        SetError(error, path == nullptr ? EINVAL : ENAMETOOLONG);
        return false;
    }
    for (int copy = 0; copy < kMaxBadCopies; ++copy) {
        char suffix[24];
        if (copy == 0) {
            std::snprintf(suffix, sizeof suffix, ".bad");
        } else {
            std::snprintf(suffix, sizeof suffix, ".bad.%d", copy);
        }
        char name[kPathSize];
        if (std::snprintf(name, sizeof name, "%s%s", resolved, suffix) >= static_cast<int>(sizeof name)) {
            SetError(error, ENAMETOOLONG);
            return false;
        }
        // link() never replaces an existing name, so a copy kept earlier (or anything else
        // that holds the name, a directory included) is never overwritten.
        if (::link(resolved, name) == 0) {
            // After link both names point at the file. If removing the original fails, the new
            // name is dropped, so the file stays only under its own name.
            if (::unlink(resolved) != 0) {
                const int failure = errno;
                ::unlink(name);
                SetError(error, failure);
                return false;
            }
            if (kept != nullptr && keptSize > 0) {
                // kept receives the caller's path plus the suffix, not the resolved path.
                std::snprintf(kept, keptSize, "%s%s", path, suffix);
            }
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: take the name only while it is free.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            struct stat info;
            // rename would replace whatever holds the name, so the name is first checked to be
            // free.
            if (::lstat(name, &info) == 0) {
                continue;
            }
            if (::rename(resolved, name) == 0) {
                if (kept != nullptr && keptSize > 0) {
                    std::snprintf(kept, keptSize, "%s%s", path, suffix);
                }
                return true;
            }
        }
        // Any other link error, or a failed rename, ends the search with that errno.
        SetError(error, errno);
        return false;
    }
    SetError(error, EEXIST);
    return false;
}

int RemoveStaleTemporaries(const char* path)
{
    char resolved[kPathSize];
    if (path == nullptr || !PlatformResolvePath(path, resolved, sizeof resolved)) {
        return 0;
    }
    char directory[kPathSize];
    DirectoryOf(resolved, directory, sizeof directory);
    const char* slash = std::strrchr(resolved, '/');
    const char* base = slash != nullptr ? slash + 1 : resolved;
    char prefix[kPathSize];
    if (std::snprintf(prefix, sizeof prefix, "%s.tmp", base) >= static_cast<int>(sizeof prefix)) {
        return 0;
    }
    const size_t prefixLength = std::strlen(prefix);

    DIR* dir = ::opendir(directory);
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, prefixLength) != 0) {
            continue;
        }
        const char* digits = entry->d_name + prefixLength;
        bool stale = false;
        // The name is exactly "FILE.tmp", with nothing after it.
        if (*digits == '\0') {
            stale = true;  // the pid-less name of an older build
        } else {
            char* end = nullptr;
            errno = 0;
            const long pid = std::strtol(digits, &end, 10);
            // The first-digit check rejects a sign or leading space that strtol would accept, as
            // in "FILE.tmp-5" or "FILE.tmp 5".
            stale = errno == 0 && end != digits && *end == '\0' && digits[0] >= '0' && digits[0] <= '9' &&
                    ProcessIsGone(pid);
        }
        if (!stale) {
            continue;
        }
        char full[kPathSize];
        if (std::snprintf(full, sizeof full, "%s/%s", directory, entry->d_name) >= static_cast<int>(sizeof full)) {
            continue;
        }
        struct stat info;
        // Only regular files are removed; a directory or symbolic link with a matching name is
        // left.
        if (::lstat(full, &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
