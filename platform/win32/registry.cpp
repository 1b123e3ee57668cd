/*
 * Emulates registry calls over one text file in the user's configuration directory. The store
 * loads on the first keyed call into a map from lower-cased key path to key and values. Every
 * change rewrites the file through Save, which skips writing when the serialised text matches what
 * was last read or written. Handles are store-owned objects holding a lower-cased path and an
 * access mask, while the four predefined roots are recognised by value. An unreadable or
 * unparsable file is moved aside and the store starts empty; if that fails, or there is no
 * directory, changes stay in memory only.
 */
#include "platform/win32/registry.h"

#include "platform/types/little_endian.h"
#include "platform/win32/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A handle names its key by lower-cased path, so a key deleted after opening is noticed at the
// next use. access is the mask requested when the handle was opened.
struct HKEY__ {
    std::string lowerPath;
    REGSAM access = 0;
};

namespace {

// One value's data is capped at 1 MiB, both when set and when parsed; reading the file stops once
// it passes 64 MiB.
constexpr DWORD kMaxValueBytes = 1024 * 1024;
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string path;  // as first spelt, root name included
    std::vector<Value> values;
};

struct Store {
    bool loaded = false;
    bool writable = true;  // false once a damaged file could not be moved aside
    // Set after the first failed write so the error is printed only once.
    bool writeReported = false;
    std::string directory;
    std::string savedText;            // what the file holds, as last read or written
    std::map<std::string, Key> keys;  // by lower-case path
    // Open handles; erasing an entry at RegCloseKey frees that handle.
    std::vector<std::unique_ptr<HKEY__>> handles;
};

Store gStore;

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

const char* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) {
        return "HKEY_CLASSES_ROOT";
    }
    if (key == HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    if (key == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    if (key == HKEY_USERS) {
        return "HKEY_USERS";
    }
    return nullptr;
}

// Root paths have no separator, e.g. "hkey_current_user"; any subkey adds one.
bool IsRootPath(const std::string& lowerPath)
{
    return lowerPath.find('\\') == std::string::npos;
}

std::string ConfigDirectory()
{
    // An explicit override variable is tried first, then XDG_CONFIG_HOME, then HOME/.config; each
    // is skipped when unset or empty.
    if (const char* dir = std::getenv("QUORVEX_CONFIG_DIR"); dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] != '\0') {
        return std::string(xdg) + "/quorvex";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/quorvex";
    }
    // An empty result means there is nowhere to store, and Load then keeps the store in memory
    // only.
    return std::string();
}

std::string StorePath()
{
    return gStore.directory + "/registry.txt";
}

// Texts in the file are quoted with C-like escapes; every byte that is not plain
// printable ASCII is written as \xHH so the file stays readable whatever the encoding.
void AppendEscaped(std::string& out, const char* data, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // For example, byte 0x0A is written as \x0a, and a quote as \".
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads a quoted text starting at line[*at] == '"'; leaves *at after the closing quote.
bool ReadQuoted(const std::string& line, size_t* at, std::string* out)
{
    size_t i = *at;
    if (i >= line.size() || line[i] != '"') {
        return false;
    }
    ++i;
    out->clear();
    while (i < line.size() && line[i] != '"') {
        if (line[i] != '\\') {
            out->push_back(line[i++]);
            continue;
        }
        // A backslash as the last character of the line is a fault.
        if (++i >= line.size()) {
            return false;
        }
        if (line[i] == '\\' || line[i] == '"') {
            out->push_back(line[i++]);
        } else if (line[i] == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0) {
            out->push_back(static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2])));
            i += 3;
        } else {
            return false;
        }
    }
    // Running out of line before the closing quote fails.
    if (i >= line.size()) {
        return false;
    }
    *at = i + 1;
    return true;
}

bool ReadHexBytes(const std::string& text, std::vector<BYTE>* out)
{
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        // Each byte is two hex digits and bytes are separated by single commas: "0a,ff" is two
        // bytes, an empty text is zero bytes, and a trailing comma fails.
        if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) {
            return false;
        }
        out->push_back(static_cast<BYTE>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i += 2;
        if (i == text.size()) {
            break;
        }
        if (text[i] != ',') {
            return false;
        }
        ++i;
        if (i == text.size()) {
            return false;
        }
    }
    // The length cap is checked only after the whole list is parsed.
    return out->size() <= kMaxValueBytes;
}

bool IsPlainString(const Value& value)
{
    // Only REG_SZ data that ends in one NUL and has no NUL inside is written as sz: text; anything
    // else takes the hex(type) form so no byte is lost.
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0) {
        return false;
    }
    for (size_t i = 0; i + 1 < value.data.size(); ++i) {
        if (value.data[i] == 0) {
            return false;
        }
    }
    return true;
}

std::string Serialise()
{
    std::string out = "# Quorvex registry store. [key], then one value a line: \"name\" (or @ for the\n"
                      "# default value) = sz:\"text\" | dword:hex | hex:bytes | hex(type):bytes\n";
    static const char kHex[] = "0123456789abcdef";
    // The map is ordered by lower-cased path, so output order is stable and a parent always
    // precedes its children, since a prefix sorts first.
    for (const auto& entry : gStore.keys) {
        const Key& key = entry.second;
        out += '[';
        AppendEscaped(out, key.path.data(), key.path.size());
        out += "]\n";
        for (const Value& value : key.values) {
            if (value.name.empty()) {
                out += '@';
            } else {
                out += '"';
                AppendEscaped(out, value.name.data(), value.name.size());
                out += '"';
            }
            out += '=';
            if (IsPlainString(value)) {
                out += "sz:\"";
                // The trailing NUL is left out of the text and added back when parsed.
                AppendEscaped(out, reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
                out += '"';
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                char number[16];
                const uint32_t v = ReadLittleEndian32(value.data.data());
                // Eight lower-case hex digits; for example, data bytes 01 00 00 00 give
                // dword:00000001.
                std::snprintf(number, sizeof(number), "%08x", v);
                out += "dword:";
                out += number;
            } else {
                if (value.type == REG_BINARY) {
                    out += "hex:";
                } else {
                    out += "hex(" + std::to_string(value.type) + "):";
                }
                for (size_t i = 0; i < value.data.size(); ++i) {
                    if (i > 0) {
                        out += ',';
                    }
                    out += kHex[value.data[i] >> 4];
                    out += kHex[value.data[i] & 15];
                }
            }
            out += '\n';
        }
    }
    return out;
}

// Splits "A\B\\C" into its non-empty parts.
std::vector<std::string> SplitKeyPath(const char* subKey)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = subKey; p != nullptr && *p != '\0'; ++p) {
        if (*p == '\\') {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

bool ParseValueLine(const std::string& line, Value* value)
{
    size_t at = 0;
    // line is never empty here because Parse skips empty lines. The default value is written '@',
    // and a quoted name may not be empty, so "" never stands for it.
    if (line[0] == '@') {
        value->name.clear();
        at = 1;
    } else if (!ReadQuoted(line, &at, &value->name) || value->name.empty()) {
        return false;
    }
    if (at >= line.size() || line[at] != '=') {
        return false;
    }
    const std::string rest = line.substr(at + 1);
    if (rest.compare(0, 3, "sz:") == 0) {
        size_t quote = 3;
        std::string text;
        // The closing quote must end the line.
        if (!ReadQuoted(rest, &quote, &text) || quote != rest.size()) {
            return false;
        }
        value->type = REG_SZ;
        value->data.assign(text.begin(), text.end());
        value->data.push_back(0);
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        const std::string digits = rest.substr(6);
        // Exactly eight digits, so the value always fits 32 bits.
        if (digits.size() != 8) {
            return false;
        }
        uint32_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                return false;
            }
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value->type = REG_DWORD;
        value->data.assign(4, 0);
        WriteLittleEndian32(value->data.data(), v);
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value->type = REG_BINARY;
        return ReadHexBytes(rest.substr(4), &value->data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        const size_t close = rest.find("):");
        // The type number has 1 to 10 digits (close at most 14), and values above 32 bits are
        // refused after parsing.
        if (close == std::string::npos || close == 4 || close > 14) {
            return false;
        }
        uint64_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            if (rest[i] < '0' || rest[i] > '9') {
                return false;
            }
            type = type * 10 + static_cast<uint64_t>(rest[i] - '0');
        }
        if (type > 0xFFFFFFFFu) {
            return false;
        }
        value->type = static_cast<DWORD>(type);
        return ReadHexBytes(rest.substr(close + 2), &value->data);
    }
    return false;
}

// Parses the whole file; false with the line number of the first fault.
bool Parse(const std::string& text, std::map<std::string, Key>* keys, int* badLine)
{
    size_t start = 0;
    int lineNumber = 0;
    Key* current = nullptr;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts CR LF line endings.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        *badLine = lineNumber;
        if (line[0] == '[') {
            if (line.back() != ']') {
                return false;
            }
            std::string path;
            std::string quoted(1, '"');
            // The bracket contents are wrapped in quotes so ReadQuoted decodes their escapes; an
            // unescaped quote inside stops early and fails the at == size test.
            quoted.append(line, 1, line.size() - 2);
            quoted.push_back('"');
            size_t at = 0;
            if (!ReadQuoted(quoted, &at, &path) || at != quoted.size() || path.empty()) {
                return false;
            }
            // The key path as the store spells it itself: separators single, none at the
            // ends, so what is written back reads back as the same key.
            const std::vector<std::string> parts = SplitKeyPath(path.c_str());
            // A bare root is refused: roots exist implicitly and hold no values.
            if (parts.size() < 2) {
                return false;
            }
            const std::string& root = parts[0];
            if (root != "HKEY_CLASSES_ROOT" && root != "HKEY_CURRENT_USER" && root != "HKEY_LOCAL_MACHINE" &&
                root != "HKEY_USERS") {
                return false;
            }
            std::string normalised = root;
            for (size_t i = 1; i < parts.size(); ++i) {
                normalised += '\\' + parts[i];
            }
            path = normalised;
            Key& key = (*keys)[Lower(path)];
            // When a later section names the same key in another case, the first spelling wins.
            if (key.path.empty()) {
                key.path = path;
            }
            current = &key;
            continue;
        }
        if (current == nullptr) {
            return false;
        }
        Value value;
        if (!ParseValueLine(line, &value)) {
            return false;
        }
        bool replaced = false;
        // A repeated value name in a key, compared without case, replaces the earlier value with
        // the later line's spelling and data.
        for (Value& existing : current->values) {
            if (Lower(existing.name) == Lower(value.name)) {
                existing = value;
                replaced = true;
            }
        }
        if (!replaced) {
            current->values.push_back(value);
        }
    }
    return true;
}

// Keys that a file names without their parents still have them.
void AddMissingParents(std::map<std::string, Key>* keys)
{
    std::vector<std::string> paths;
    for (const auto& entry : *keys) {
        paths.push_back(entry.second.path);
    }
    for (const std::string& path : paths) {
        size_t slash = path.find('\\');
        // Starting after the first separator skips the bare root; for example, "HKEY_USERS\A\B"
        // adds "HKEY_USERS\A".
        while ((slash = path.find('\\', slash + 1)) != std::string::npos) {
            const std::string parent = path.substr(0, slash);
            Key& key = (*keys)[Lower(parent)];
            if (key.path.empty()) {
                key.path = parent;
            }
        }
    }
}

void SetAsideDamaged(const std::string& path, const char* why)
{
    char kept[4096];
    int error = 0;
    if (KeepDamagedFile(path.c_str(), kept, sizeof kept, &error)) {
        std::fprintf(stderr, "quorvex: the registry store \"%s\" %s; kept as \"%s\", starting with an empty store\n",
                     path.c_str(), why, kept);
    } else {
        std::fprintf(stderr,
                     "quorvex: the registry store \"%s\" %s and cannot be kept aside (%s); changes stay in memory\n",
                     path.c_str(), why, std::strerror(error));
        gStore.writable = false;
    }
}

void Load()
{
    if (gStore.loaded) {
        return;
    }
    // Marked loaded before anything can fail, so a failed load is not retried on the next call.
    gStore.loaded = true;
    gStore.directory = ConfigDirectory();
    if (gStore.directory.empty()) {
        std::fprintf(stderr,
                     "quorvex: no configuration directory (HOME is not set); registry changes stay in memory\n");
        gStore.writable = false;
        return;
    }
    const std::string path = StorePath();
    RemoveStaleTemporaries(path.c_str());
    // A pipe or a device there is never opened (a pipe would hold the open until something
    // writes to it), nor moved: it is the user's, and the store stays in memory.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        std::fprintf(stderr,
                     "quorvex: the registry store \"%s\" is not a regular file; it is left as it is, and changes "
                     "stay in memory\n",
                     path.c_str());
        gStore.writable = false;
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        const int failure = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        // A missing file, or a missing directory on the way, is a normal first run; any other open
        // failure moves the file aside.
        if (failure != ENOENT && failure != ENOTDIR) {
            SetAsideDamaged(path, "cannot be read");
        }
        return;
    }
    struct stat info;
    // A directory at the store path can be opened read-only, but it fails here and is set aside.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        SetAsideDamaged(path, "is not a file");
        return;
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
        // Stops soon after passing the cap rather than reading all of a huge file.
        if (text.size() > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge) {
        SetAsideDamaged(path, failed ? "cannot be read" : "is too large");
        return;
    }
    std::map<std::string, Key> keys;
    int badLine = 0;
    // Parses into a local map, so a damaged file leaves the in-memory store empty.
    if (!Parse(text, &keys, &badLine)) {
        char why[64];
        std::snprintf(why, sizeof(why), "is damaged at line %d", badLine);
        SetAsideDamaged(path, why);
        return;
    }
    AddMissingParents(&keys);
    gStore.keys = std::move(keys);
    // savedText is the loaded data re-serialised, not the file's own text, so a file in another
    // layout is only rewritten once something changes.
    gStore.savedText = Serialise();
}

bool MakeDirectories(const std::string& directory, int* error)
{
    std::string partial;
    size_t start = 0;
    // Creates each prefix at every '/': "/a/b" tries "/a" then "/a/b" (the empty prefix before a
    // leading slash is skipped), and prefixes that already exist are accepted.
    while (start <= directory.size()) {
        size_t slash = directory.find('/', start);
        if (slash == std::string::npos) {
            slash = directory.size();
        }
        partial = directory.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = errno;
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// Writes the whole store to a temporary file and renames it over the old one, so a
// crash in between leaves the previous store intact. A store that did not change is not
// written again.
bool Save()
{
    if (!gStore.writable) {
        return false;
    }
    const std::string path = StorePath();
    const std::string text = Serialise();
    if (text == gStore.savedText) {
        return true;
    }
    int error = 0;
    bool ok = MakeDirectories(gStore.directory, &error);
    if (ok) {
        ok = AtomicWriteFile(path.c_str(), text.data(), text.size(), &error);
    }
    if (ok) {
        gStore.savedText = text;
    } else if (!gStore.writeReported) {
        std::fprintf(stderr, "quorvex: cannot write the registry store \"%s\": %s\n", path.c_str(),
                     std::strerror(error));
        gStore.writeReported = true;
    }
    return ok;
}

HKEY__* FindHandle(HKEY key)
{
    for (const auto& handle : gStore.handles) {
        if (handle.get() == key) {
            return handle.get();
        }
    }
    return nullptr;
}

// The lower-case path and the spelt path a handle names; false for an unknown handle.
bool HandlePath(HKEY key, std::string* lowerPath, std::string* path, REGSAM* access)
{
    // Predefined roots resolve by value with full access, without looking in the store.
    if (const char* root = RootName(key)) {
        *path = root;
        *lowerPath = Lower(*path);
        *access = KEY_ALL_ACCESS;
        return true;
    }
    HKEY__* handle = FindHandle(key);
    if (handle == nullptr) {
        return false;
    }
    auto found = gStore.keys.find(handle->lowerPath);
    if (found == gStore.keys.end()) {
        return false;  // deleted while open
    }
    *lowerPath = handle->lowerPath;
    *path = found->second.path;
    *access = handle->access;
    return true;
}

// Loads the store on first use, then names what the handle refers to.
bool OpenPath(HKEY key, std::string* lowerPath, std::string* path, REGSAM* access)
{
    Load();
    return HandlePath(key, lowerPath, path, access);
}

HKEY NewHandle(const std::string& lowerPath, REGSAM access)
{
    auto handle = std::make_unique<HKEY__>();
    handle->lowerPath = lowerPath;
    handle->access = access;
    HKEY key = handle.get();
    gStore.handles.push_back(std::move(handle));
    return key;
}

bool KeyExists(const std::string& lowerPath)
{
    // Roots always exist, even though they are never in the map.
    return IsRootPath(lowerPath) || gStore.keys.count(lowerPath) != 0;
}

Value* FindValue(Key& key, const char* name)
{
    // A null name means the default value, the same as "".
    const std::string lower = Lower(name != nullptr ? name : "");
    for (Value& value : key.values) {
        if (Lower(value.name) == lower) {
            return &value;
        }
    }
    return nullptr;
}

Key* KeyAt(const std::string& lowerPath)
{
    auto found = gStore.keys.find(lowerPath);
    return found == gStore.keys.end() ? nullptr : &found->second;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    (void)options;
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::string lowerPath;
    std::string path;
    REGSAM parentAccess = 0;
    if (!OpenPath(key, &lowerPath, &path, &parentAccess)) {
        return ERROR_INVALID_HANDLE;
    }
    // Subkey parts are appended lower-cased. Empty parts from doubled or trailing backslashes are
    // dropped, so "A\\B\" opens A\B.
    for (const std::string& part : SplitKeyPath(subKey)) {
        lowerPath += '\\';
        lowerPath += Lower(part);
    }
    if (!KeyExists(lowerPath)) {
        return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(lowerPath, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     void* securityAttributes, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)keyClass;
    (void)options;
    (void)securityAttributes;
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::string lowerPath;
    std::string path;
    REGSAM parentAccess = 0;
    if (!OpenPath(key, &lowerPath, &path, &parentAccess)) {
        return ERROR_INVALID_HANDLE;
    }
    const std::vector<std::string> parts = SplitKeyPath(subKey);
    bool created = false;
    for (const std::string& part : parts) {
        lowerPath += '\\';
        lowerPath += Lower(part);
        path += '\\';
        path += part;
        if (!KeyExists(lowerPath)) {
            // Creating needs KEY_CREATE_SUB_KEY on the handle passed in; the roots have full
            // access.
            if ((parentAccess & KEY_CREATE_SUB_KEY) == 0) {
                return ERROR_ACCESS_DENIED;
            }
            // A new key keeps the caller's spelling. An existing key keeps its stored spelling,
            // which later new parts then extend.
            gStore.keys[lowerPath].path = path;
            created = true;
        } else {
            path = gStore.keys.count(lowerPath) ? gStore.keys[lowerPath].path : path;
        }
    }
    if (disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    // Saves only when something was created; if the save fails, no handle is returned.
    if (created && !Save()) {
        return ERROR_CANTWRITE;
    }
    *result = NewHandle(lowerPath, access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    (void)reserved;
    std::string lowerPath;
    std::string path;
    REGSAM access = 0;
    if (!OpenPath(key, &lowerPath, &path, &access)) {
        return ERROR_INVALID_HANDLE;
    }
    if ((access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // A buffer without a size is refused. A size without a buffer asks only for the length.
    if (data != nullptr && dataSize == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    Key* stored = KeyAt(lowerPath);
    Value* value = stored != nullptr ? FindValue(*stored, valueName) : nullptr;
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    const DWORD needed = static_cast<DWORD>(value->data.size());
    // Without dataSize, only existence and type are reported.
    if (dataSize == nullptr) {
        return ERROR_SUCCESS;
    }
    if (data != nullptr) {
        // A buffer that is too small gets nothing copied and learns the size needed; for example,
        // a 10-byte value with *dataSize 4 returns ERROR_MORE_DATA and sets *dataSize to 10.
        if (*dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (needed > 0) {
            std::memcpy(data, value->data.data(), needed);
        }
    }
    *dataSize = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    (void)reserved;
    std::string lowerPath;
    std::string path;
    REGSAM access = 0;
    if (!OpenPath(key, &lowerPath, &path, &access)) {
        return ERROR_INVALID_HANDLE;
    }
    if ((access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (IsRootPath(lowerPath)) {
        return ERROR_ACCESS_DENIED;  // values live in keys, not on the roots
    }
    // A null pointer is allowed only with zero bytes, which stores empty data.
    if ((data == nullptr && dataSize != 0) || dataSize > kMaxValueBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    Key* stored = KeyAt(lowerPath);
    if (stored == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    Value* value = FindValue(*stored, valueName);
    if (value == nullptr) {
        stored->values.push_back(Value());
        value = &stored->values.back();
        // A new value keeps the caller's spelling; a matched value keeps its old name.
        value->name = valueName != nullptr ? valueName : "";
    }
    value->type = type;
    value->data.assign(data, data + dataSize);
    // The value changes in memory before saving, so after ERROR_CANTWRITE it still reads back.
    return Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::string lowerPath;
    std::string path;
    REGSAM access = 0;
    if (!OpenPath(key, &lowerPath, &path, &access)) {
        return ERROR_INVALID_HANDLE;
    }
    if ((access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    Key* stored = KeyAt(lowerPath);
    if (stored == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::string lower = Lower(valueName != nullptr ? valueName : "");
    for (size_t i = 0; i < stored->values.size(); ++i) {
        if (Lower(stored->values[i].name) == lower) {
            stored->values.erase(stored->values.begin() + static_cast<long>(i));
            return Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    std::string lowerPath;
    std::string path;
    REGSAM access = 0;
    if (!OpenPath(key, &lowerPath, &path, &access)) {
        return ERROR_INVALID_HANDLE;
    }
    const std::vector<std::string> parts = SplitKeyPath(subKey);
    if (parts.empty()) {
        return ERROR_INVALID_PARAMETER;
    }
    for (const std::string& part : parts) {
        lowerPath += '\\';
        lowerPath += Lower(part);
    }
    // Only stored keys can be deleted; parts is never empty here, so the path is never a bare
    // root.
    if (gStore.keys.count(lowerPath) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::string prefix = lowerPath + "\\";
    // lower_bound on the path plus "\" finds the first key at or after it. If that key starts with
    // the prefix, a subkey exists and deletion is refused; for example, deleting a\b while a\b\c
    // exists gives ERROR_ACCESS_DENIED.
    auto next = gStore.keys.lower_bound(prefix);
    if (next != gStore.keys.end() && next->first.compare(0, prefix.size(), prefix) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // Handles still open on the key remain in the list, and HandlePath fails for them from now on.
    gStore.keys.erase(lowerPath);
    return Save() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegCloseKey(HKEY key)
{
    // Closing a root succeeds without doing anything.
    if (RootName(key) != nullptr) {
        return ERROR_SUCCESS;
    }
    for (size_t i = 0; i < gStore.handles.size(); ++i) {
        if (gStore.handles[i].get() == key) {
            gStore.handles.erase(gStore.handles.begin() + static_cast<long>(i));
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_HANDLE;
}

void PlatformResetRegistryForTesting()
{
    // Drops everything, handles included, and the next keyed call reloads from the file.
    gStore = Store();
}

bool PlatformRegistryStorePath(char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return false;
    }
    out[0] = '\0';
    // Works the path out from the environment alone, without loading the store.
    const std::string directory = ConfigDirectory();
    if (directory.empty()) {
        return false;
    }
    const std::string path = directory + "/registry.txt";
    if (path.size() >= outSize) {
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
