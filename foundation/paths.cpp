/*
 * Path helpers built on two shared pieces: LastSeparator finds the final '\' or '/', and
 * CopyBounded performs each bounded, terminated copy into a caller buffer. The public functions
 * split off or replace directory and extension text in place, test for dots and wildcards, probe
 * the file system with the CRT find-first call, and vet script-supplied names.
 */
#include "foundation/paths.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "platform/win32/files.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

const char* LastSeparator(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (IsSeparator(*p)) {
            last = p;
        }
    }
    return last;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Copies count characters of src into out (capacity outSize), cut to fit; true when whole.
bool CopyBounded(char* out, int32_t outSize, const char* src, size_t count)
{
    if (outSize < 1) {
        return false;
    }
    // One byte is kept for the terminator, so outSize 4 with count 5 copies 3 characters and
    // reports false.
    const size_t room = static_cast<size_t>(outSize) - 1;
    const size_t n = count < room ? count : room;
    std::memmove(out, src, n);
    out[n] = '\0';
    return n == count;
}

}  // namespace

void StripDirectory(char* path)
{
    if (path == nullptr) {
        return;
    }
    const char* last = LastSeparator(path);
    if (last != nullptr) {
        // "dir\file.txt" becomes "file.txt"; the terminator moves with the tail.
        std::memmove(path, last + 1, std::strlen(last + 1) + 1);
    }
}

bool GetDirectory(char* out, const char* path, int32_t outSize)
{
    if (out == nullptr || path == nullptr) {
        return false;
    }
    const char* last = LastSeparator(path);
    if (last == nullptr) {
        return false;
    }
    // The count includes the separator itself, so "data/maps/a.lvl" gives "data/maps/" (10
    // characters).
    return CopyBounded(out, outSize, path, static_cast<size_t>(last - path) + 1);
}

bool GetExtension(const char* path, char* out, int32_t outSize)
{
    if (out == nullptr || outSize < 1) {
        return false;
    }
    out[0] = '\0';
    if (path == nullptr) {
        return true;
    }
    // strrchr searches the whole path, so "v1.2\readme" yields "2\readme".
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) {
        return true;
    }
    return CopyBounded(out, outSize, dot + 1, std::strlen(dot + 1));
}

bool SetExtension(char* path, const char* ext, int32_t pathSize)
{
    if (path == nullptr || ext == nullptr || pathSize < 1) {
        return false;
    }
    char* dot = std::strrchr(path, '.');
    // start is the write offset: the last dot, or the terminator when there is none, which appends
    // ext.
    char* at = dot != nullptr ? dot : path + std::strlen(path);
    const size_t start = static_cast<size_t>(at - path);
    if (start >= static_cast<size_t>(pathSize)) {
        // The path itself was not terminated inside its buffer: cut it there.
        path[pathSize - 1] = '\0';
        return false;
    }
    // The room after start holds ext plus its terminator: pathSize 8 with "a.txt" (start 1) leaves
    // 6 characters.
    return CopyBounded(at, pathSize - static_cast<int32_t>(start), ext, std::strlen(ext));
}

void RemoveExtension(char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    // Searching from the second character keeps a leading dot, as in ".cfg", from counting as an
    // extension.
    char* dot = std::strrchr(path + 1, '.');
    if (dot == nullptr) {
        return;
    }
    char* end = dot + 1;
    // The scan stops at the first non-letter; a dot with nothing after it is removed alone, so
    // "a." becomes "a".
    while (IsLetter(*end)) {
        ++end;
    }
    std::memmove(dot, end, std::strlen(end) + 1);
}

bool HasExtension(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    for (size_t i = std::strlen(path); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.') {
            return true;
        }
        if (c == '\\') {
            return false;
        }
    }
    return false;
}

bool HasWildcard(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    return std::strpbrk(path, "*?") != nullptr;
}

bool FileExists(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    _finddata_t data;
    const intptr_t handle = _findfirst(path, &data);
    if (handle == -1) {
        return false;
    }
    _findclose(handle);
    return true;
}

bool IsDataTreeName(const char* name, const char* what)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    // name[1] is at worst the terminator because name is non-empty; "\x", "/x" and "C:x" are
    // refused.
    bool safe = !IsSeparator(name[0]) && name[1] != ':';
    // Each component between separators must not be "..".
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            // Only a component of exactly two dots is refused: "a/.." fails, while "..." and "..a"
            // pass.
            if (p - component == 2 && component[0] == '.' && component[1] == '.') {
                safe = false;
            }
            if (*p == '\0') {
                break;
            }
            component = p + 1;
        }
    }
    if (!safe) {
        LogWarningLine("%s outside the data tree refused : %s", what, name);
    }
    return safe;
}
