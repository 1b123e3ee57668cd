/*
 * Maps the engine's platform-style file calls onto POSIX. Every path goes through Resolve, which
 * splits on both separators. For each component it keeps a name that exists as given or swaps in a
 * case-insensitive match from the directory listing, and the first component found neither way
 * ends the search. Read-only opens pass a non-blocking regular-file check, and text-mode reads are
 * wrapped in a fopencookie stream that folds CR LF to LF. Find-first searches copy a whole
 * matching listing into a slot of a mutex-guarded table, and the slot's index is the handle.
 */
#include "platform/win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold; other bytes must match exactly. The final comparison makes a name that
// is a prefix of the other unequal, e.g. "abc" against "abcd".
bool EqualNoCase(const char* a, const char* b)
{
    while (*a != '\0' && *b != '\0') {
        if (LowerAscii(*a) != LowerAscii(*b)) {
            return false;
        }
        ++a;
        ++b;
    }
    return *a == *b;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // Uses lstat, so a dangling symbolic link still counts as present under its exact name and is
    // not replaced by a case-insensitive match.
    return ::lstat(path.c_str(), &info) == 0;
}

// The directory to list for a prefix built so far ("" is the working directory).
const char* DirectoryOf(const std::string& prefix)
{
    return prefix.empty() ? "." : prefix.c_str();
}

// Finds the entry of a directory whose name equals `name` without regard to case.
// Several entries may differ only by case; the first in the listing wins, as there is
// no better rule and the exact name was tried first.
bool FindNoCase(const std::string& directory, const std::string& name, std::string& found)
{
    DIR* dir = ::opendir(DirectoryOf(directory));
    if (dir == nullptr) {
        return false;
    }
    bool matched = false;
    // Entries come in readdir order, which the file system decides.
    while (const dirent* entry = ::readdir(dir)) {
        if (EqualNoCase(entry->d_name, name.c_str())) {
            found = entry->d_name;
            matched = true;
            break;
        }
    }
    ::closedir(dir);
    return matched;
}

// Splits a path on both separators. Empty components (doubled separators) are dropped.
void SplitComponents(const char* path, std::vector<std::string>& components)
{
    std::string current;
    for (const char* p = path; *p != '\0'; ++p) {
        if (IsSeparator(*p)) {
            if (!current.empty()) {
                components.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) {
        components.push_back(current);
    }
}

// Resolves every component; once one is missing, the rest are kept as given.
std::string Resolve(const char* path)
{
    std::vector<std::string> components;
    SplitComponents(path, components);
    // A leading separator of either kind makes the result absolute; otherwise it stays relative to
    // the working directory.
    std::string result = IsSeparator(path[0]) ? "/" : "";
    bool searching = true;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        std::string name = component;
        // "." and ".." are copied through without a lookup, and they do not end the search.
        const bool special = component == "." || component == "..";
        if (searching && !special) {
            // Joins without doubling the slash: under the root, "/" plus "etc" gives "/etc";
            // elsewhere "a" plus "b" gives "a/b".
            std::string candidate = result.empty() || result == "/" ? result + component : result + "/" + component;
            if (!Exists(candidate)) {
                std::string found;
                if (FindNoCase(result.empty() ? "" : result, component, found)) {
                    name = found;
                } else {
                    // From here on components are appended as given, so new files and directories
                    // keep the caller's case. For example, "Data\New\x.txt" with only data/
                    // present resolves to "data/New/x.txt".
                    searching = false;
                }
            }
        }
        if (!result.empty() && result != "/") {
            result += "/";
        }
        result += name;
    }
    if (result.empty()) {
        // A relative path with no components, such as the empty string, names the working
        // directory.
        return std::string(1, '.');
    }
    return result;
}

// Text-mode reading: a '\r' directly before '\n' is dropped, like the platform's run-time
// does. Positions stay byte offsets of the file, as they are there.
struct TextReader {
    FILE* file;
};

// Fills the buffer one character at a time. A '\r' directly followed by '\n' becomes one '\n'; a
// lone '\r' is kept and the peeked byte is pushed back. For example, the bytes "a\r\nb" come out
// as "a\nb".
ssize_t TextRead(void* cookie, char* buffer, size_t size)
{
    FILE* file = static_cast<TextReader*>(cookie)->file;
    size_t count = 0;
    while (count < size) {
        int c = std::fgetc(file);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            // The peek happens inside the same round even when the buffer has one slot left, so a
            // CR LF pair is never split across two reads.
            int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[count++] = static_cast<char>(c);
    }
    // A partial buffer is returned even after an error; -1 comes only when nothing was read.
    if (count == 0 && std::ferror(file)) {
        return -1;
    }
    return static_cast<ssize_t>(count);
}

int TextSeek(void* cookie, off64_t* position, int whence)
{
    FILE* file = static_cast<TextReader*>(cookie)->file;
    // Seeks the underlying file in raw bytes, so positions count the dropped '\r' bytes too.
    if (::fseeko(file, static_cast<off_t>(*position), whence) != 0) {
        return -1;
    }
    const off_t now = ::ftello(file);
    if (now < 0) {
        return -1;
    }
    *position = now;
    return 0;
}

int TextClose(void* cookie)
{
    TextReader* reader = static_cast<TextReader*>(cookie);
    // Runs once, when the wrapping stream is closed, and releases both the real file and the
    // reader it was given.
    const int result = std::fclose(reader->file);
    delete reader;
    return result;
}

bool IsTextRead(const char* mode)
{
    // Text mode applies only to pure reading: "r" and "rt" qualify, while "rb" and "r+" do not.
    return mode[0] == 'r' && std::strchr(mode, 'b') == nullptr && std::strchr(mode, '+') == nullptr;
}

bool IsReadOnly(const char* mode)
{
    // Any 'r' mode without '+', binary or text, takes the non-blocking path.
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// Opens a file for reading without ever waiting: a pipe or a device would hold the open (a pipe
// until a writer comes) or the reads. Only a regular file is opened; a directory gives EISDIR,
// anything else EINVAL.
FILE* OpenRegularForReading(const std::string& resolved, const std::string& hostMode)
{
    // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat failed, info stays zeroed, so directory is false and the error becomes EINVAL.
        const bool directory = S_ISDIR(info.st_mode);
        ::close(fd);
        errno = directory ? EISDIR : EINVAL;
        return nullptr;
    }
    // Blocking mode is restored once the file is known to be regular, so later reads behave as
    // ordinary stdio reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    FILE* file = ::fdopen(fd, hostMode.c_str());
    if (file == nullptr) {
        // errno is saved across close so the caller sees why fdopen failed.
        const int failure = errno;
        ::close(fd);
        errno = failure;
    }
    return file;
}

// Drops the run-time's own letters that the host's fopen does not know.
std::string HostMode(const char* mode)
{
    std::string out;
    for (const char* p = mode; *p != '\0'; ++p) {
        // Removes 't' and the run-time's other extra letters; text handling is done by the cookie
        // stream instead. For example, "rt" becomes "r" and "wbc" becomes "wb".
        if (*p == 't' || *p == 'c' || *p == 'n' || *p == 'S' || *p == 'R' || *p == 'T' || *p == 'D') {
            continue;
        }
        out.push_back(*p);
    }
    return out;
}

bool MatchWildcard(const char* pattern, const char* name)
{
    // Iterative '*' backtracking: linear in practice and never recursive on long names.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    // Remembers the latest '*' and where in the name it began. On a mismatch it retries with that
    // star taking one more character. For example, "*.txt" against "a.b.txt": the star first takes
    // "a", fails at 'b', then grows until ".txt" meets the tail.
    while (*name != '\0') {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern != '\0' && LowerAscii(*pattern) == LowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

// Truncates to outSize - 1 bytes and always terminates the result; with outSize 0 nothing is
// written.
void CopyBounded(char* out, size_t outSize, const char* text)
{
    if (outSize == 0) {
        return;
    }
    size_t length = std::strlen(text);
    if (length >= outSize) {
        length = outSize - 1;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

struct FindEntry {
    std::string name;
    std::string fullPath;
};

// entries holds every match, taken at _findfirst. next indexes the one _findnext returns, and open
// marks a slot as in use.
struct FindSearch {
    std::vector<FindEntry> entries;
    size_t next = 0;
    bool open = false;
};

// Guards gFindSearches. Slots are reset rather than erased, so an index stays valid as a handle
// until it is closed.
std::mutex gFindMutex;
std::vector<FindSearch> gFindSearches;

void FillFindData(const FindEntry& entry, _finddata_t* data)
{
    // Zeroed first, so an entry whose stat fails still comes back with its name, attributes 0 and
    // possibly the hidden flag.
    std::memset(data, 0, sizeof(*data));
    struct stat info;
    if (::stat(entry.fullPath.c_str(), &info) == 0) {
        data->attrib = S_ISDIR(info.st_mode) ? _A_SUBDIR : _A_ARCH;
        // Read-only follows whether this process may write the file, as access() reports, rather
        // than the mode bits alone.
        if (::access(entry.fullPath.c_str(), W_OK) != 0) {
            data->attrib |= _A_RDONLY;
        }
        data->time_create = static_cast<int64_t>(info.st_ctime);
        data->time_access = static_cast<int64_t>(info.st_atime);
        data->time_write = static_cast<int64_t>(info.st_mtime);
        // Sizes beyond 32 bits are clamped to 0xFFFFFFFF rather than wrapped.
        data->size = info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
    }
    // Dot-files count as hidden, but "." and ".." do not.
    if (!entry.name.empty() && entry.name[0] == '.' && entry.name != "." && entry.name != "..") {
        data->attrib |= _A_HIDDEN;
    }
    CopyBounded(data->name, sizeof(data->name), entry.name.c_str());
}

}  // namespace

bool PlatformResolvePath(const char* path, char* out, size_t outSize)
{
    if (path == nullptr || out == nullptr || outSize == 0) {
        return false;
    }
    const std::string resolved = Resolve(path);
    // Needs room for the terminator: a 5-character result needs outSize of at least 6. On failure,
    // out is left empty.
    if (resolved.size() >= outSize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return true;
}

FILE* PlatformOpenFile(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    const std::string resolved = Resolve(path);
    const std::string hostMode = HostMode(mode);
    // Read-only modes take the non-blocking regular-file path; write and update modes use plain
    // fopen, which may create the file.
    FILE* file =
        IsReadOnly(mode) ? OpenRegularForReading(resolved, hostMode) : std::fopen(resolved.c_str(), hostMode.c_str());
    if (file == nullptr) {
        return nullptr;
    }
    struct stat info;
    // A directory check applied to whichever path opened the file.
    if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    if (!IsTextRead(mode)) {
        return file;
    }

    // Text reads wrap the real file in a cookie stream; the caller only ever sees and closes the
    // wrapper.
    TextReader* reader = new (std::nothrow) TextReader{file};
    if (reader == nullptr) {
        std::fclose(file);
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t functions{};
    functions.read = TextRead;
    functions.seek = TextSeek;
    functions.close = TextClose;
    FILE* text = ::fopencookie(reader, "r", functions);
    if (text == nullptr) {
        // When the wrapper cannot be made, both the file and the reader are released here, since
        // TextClose will never run.
        std::fclose(file);
        delete reader;
    }
    return text;
}

bool PlatformRegularFileSize(FILE* file, uint64_t* size)
{
    if (file == nullptr || size == nullptr) {
        return false;
    }
    struct stat info;
    // A negative st_size is rejected so the unsigned cast cannot yield a huge size.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool PlatformFileModifiedTime(const char* path, int64_t* nanoseconds)
{
    if (path == nullptr || nanoseconds == nullptr) {
        return false;
    }
    struct stat info;
    if (::stat(Resolve(path).c_str(), &info) != 0) {
        return false;
    }
    *nanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool PlatformIsSpecialFile(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    struct stat info;
    // stat follows links, so a link to a regular file is not special, and a path that does not
    // exist is not special either.
    return ::stat(Resolve(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

PlatformLockResult PlatformLockFileForProcess(const char* path)
{
    if (path == nullptr) {
        return kLockUnavailable;
    }
    // The descriptor stays open (and the lock held) until the process ends.
    const std::string resolved = Resolve(path);
    // Never waits: a pipe of that name would hold a plain open until something reads it.
    int fd = ::open(resolved.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    // A directory cannot be opened for writing, so it is reopened read-only with O_DIRECTORY and
    // locked as itself.
    if (fd < 0 && errno == EISDIR) {
        fd = ::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        return kLockUnavailable;
    }
    // A pipe or a device is not a file that this lock could guard.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        ::close(fd);
        return kLockUnavailable;
    }
    // On success the descriptor is deliberately left open, so the lock lasts as long as the
    // process.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return kLockTaken;
    }
    // EWOULDBLOCK means another open file description holds the lock. Any other flock failure
    // counts as unavailable.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? kLockHeld : kLockUnavailable;
}

int PlatformRemoveFile(const char* path)
{
    if (path == nullptr) {
        return -1;
    }
    // On POSIX, std::remove also removes an empty directory.
    return std::remove(Resolve(path).c_str());
}

int PlatformRenameFile(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr) {
        return -1;
    }
    // Both paths resolve independently; the missing components of the target keep the caller's
    // case.
    return std::rename(Resolve(from).c_str(), Resolve(to).c_str());
}

char* _getcwd(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return nullptr;
    }
    return ::getcwd(buffer, static_cast<size_t>(size));
}

int _chdir(const char* path)
{
    if (path == nullptr) {
        return -1;
    }
    return ::chdir(Resolve(path).c_str());
}

int _mkdir(const char* path)
{
    if (path == nullptr) {
        return -1;
    }
    // Created with mode 0755, reduced by the process umask.
    return ::mkdir(Resolve(path).c_str(), 0755);
}

intptr_t _findfirst(const char* pattern, _finddata_t* data)
{
    if (pattern == nullptr || data == nullptr) {
        return -1;
    }
    // The directory part goes through the lookup; the last component is the pattern.
    const char* last = pattern;
    // last ends just after the final separator of either kind, so "Saves\*.sav" splits into
    // "Saves\" and "*.sav".
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (IsSeparator(*p)) {
            last = p + 1;
        }
    }
    std::string directoryPart(pattern, static_cast<size_t>(last - pattern));
    std::string namePattern = last;
    // A pattern that ends in a separator names no name to match and finds nothing.
    if (namePattern.empty()) {
        return -1;
    }
    // "*.*" is every name, dotted or not, on the platform.
    if (namePattern == "*.*") {
        namePattern = "*";
    }
    // An empty directory part lists the working directory. Otherwise the part goes through
    // Resolve, whose splitting drops the trailing separator.
    const std::string directory = directoryPart.empty() ? std::string() : Resolve(directoryPart.c_str());

    FindSearch search;
    DIR* dir = ::opendir(DirectoryOf(directory));
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!MatchWildcard(namePattern.c_str(), entry->d_name)) {
            continue;
        }
        // The file system root has no "." or ".." on the platform.
        if (directory == "/" && (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)) {
            continue;
        }
        FindEntry found;
        found.name = entry->d_name;
        // Children of the root get one slash ("/" plus "etc"), and a search in the working
        // directory keeps the bare name.
        found.fullPath =
            directory.empty() ? found.name : (directory == "/" ? "/" + found.name : directory + "/" + found.name);
        search.entries.push_back(found);
    }
    ::closedir(dir);
    // When nothing matched, no slot is taken, so there is no handle to close.
    if (search.entries.empty()) {
        return -1;
    }

    // The first match is returned now and the cursor is set to the second.
    FillFindData(search.entries[0], data);
    search.next = 1;
    search.open = true;

    // The lock is taken only to place the finished snapshot; the directory was read without
    // holding it.
    std::lock_guard<std::mutex> lock(gFindMutex);
    // The lowest closed slot is reused before the table grows.
    for (size_t i = 0; i < gFindSearches.size(); ++i) {
        if (!gFindSearches[i].open) {
            gFindSearches[i] = std::move(search);
            return static_cast<intptr_t>(i);
        }
    }
    gFindSearches.push_back(std::move(search));
    return static_cast<intptr_t>(gFindSearches.size() - 1);
}

int _findnext(intptr_t handle, _finddata_t* data)
{
    if (data == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(gFindMutex);
    if (handle < 0 || static_cast<size_t>(handle) >= gFindSearches.size()) {
        return -1;
    }
    FindSearch& search = gFindSearches[static_cast<size_t>(handle)];
    // An exhausted search stays open until _findclose; each further call just gives -1.
    if (!search.open || search.next >= search.entries.size()) {
        return -1;
    }
    FillFindData(search.entries[search.next++], data);
    return 0;
}

int _findclose(intptr_t handle)
{
    std::lock_guard<std::mutex> lock(gFindMutex);
    if (handle < 0 || static_cast<size_t>(handle) >= gFindSearches.size()) {
        return -1;
    }
    FindSearch& search = gFindSearches[static_cast<size_t>(handle)];
    if (!search.open) {
        return -1;
    }
    // The slot is reset to an empty, closed search instead of being erased, so other open handles
    // keep their indexes.
    search = FindSearch();
    return 0;
}

DWORD GetFileAttributesA(const char* path)
{
    if (path == nullptr) {
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string resolved = Resolve(path);
    struct stat info;
    if (::stat(resolved.c_str(), &info) != 0) {
        return INVALID_FILE_ATTRIBUTES;
    }
    // Uses the same rule as FillFindData: directory or archive, plus read-only when this process
    // cannot write the file.
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (::access(resolved.c_str(), W_OK) != 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

BOOL CreateDirectoryA(const char* path, void* securityAttributes)
{
    (void)securityAttributes;
    if (path == nullptr) {
        return FALSE;
    }
    return ::mkdir(Resolve(path).c_str(), 0755) == 0 ? TRUE : FALSE;
}
