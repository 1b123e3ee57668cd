// Registry values under Software\Thornquillery\<application name>, and the application name.
#include <cstdio>
#include <cstring>

#include "engine/game_engine.h"
#include "foundation/strings.h"
#include "platform/types/little_endian.h"
#include "platform/win32/registry.h"

namespace {

// This key sits under HKEY_LOCAL_MACHINE, and each application's values live in a subkey named
// after applicationName.
const char kMakerKey[] = "Software\\Thornquillery";
// A stored value larger than this buffer makes the query in ReadValue fail.
constexpr DWORD kReadBufferSize = 1024;

}  // namespace

bool GameEngine::OpenAppKey(bool forWriting, HKEY* appKey)
{
    *appKey = nullptr;
    // Without an application name no key is opened, so every get and set fails.
    if (applicationName[0] == '\0') {
        return false;
    }
    HKEY maker = nullptr;
    LONG result;
    // Writing creates the keys as needed, while reading only opens existing ones, so reads fail
    // until a write or SetAppName has created the key.
    if (forWriting) {
        result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &maker, nullptr);
    } else {
        result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &maker);
    }
    if (result != ERROR_SUCCESS) {
        return false;
    }
    if (forWriting) {
        result = RegCreateKeyExA(maker, applicationName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 appKey, nullptr);
    } else {
        result = RegOpenKeyExA(maker, applicationName, 0, KEY_READ, appKey);
    }
    // The maker key is closed once the application key is open; the caller closes *appKey.
    RegCloseKey(maker);
    return result == ERROR_SUCCESS;
}

bool GameEngine::WriteValue(const char* valueName, DWORD type, const void* data, DWORD size)
{
    if (valueName == nullptr) {
        return false;
    }
    HKEY key;
    if (!OpenAppKey(true, &key)) {
        return false;
    }
    // Every write opens and closes the key again.
    const LONG result = RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Reads through a buffer of kReadBufferSize; copies into out only when the stored value has
// the expected type and fits in *size. On success *size is the stored byte count.
bool GameEngine::ReadValue(const char* valueName, DWORD expectedType, void* out, DWORD* size)
{
    if (valueName == nullptr || out == nullptr || size == nullptr) {
        return false;
    }
    HKEY key;
    if (!OpenAppKey(false, &key)) {
        return false;
    }
    BYTE buffer[kReadBufferSize];
    DWORD type = 0;
    // stored carries the buffer size in and the value's size out.
    DWORD stored = sizeof buffer;
    const LONG result = RegQueryValueExA(key, valueName, nullptr, &type, buffer, &stored);
    RegCloseKey(key);
    // A type mismatch or a value larger than *size fails and leaves out untouched.
    if (result != ERROR_SUCCESS || type != expectedType || stored > *size) {
        return false;
    }
    std::memcpy(out, buffer, stored);
    *size = stored;
    return true;
}

bool GameEngine::SetRegistryString(const char* valueName, const char* text)
{
    if (text == nullptr) {
        return false;
    }
    return WriteValue(valueName, REG_SZ, text, static_cast<DWORD>(std::strlen(text)) + 1);
}

bool GameEngine::GetRegistryString(const char* valueName, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0) {
        return false;
    }
    char text[kReadBufferSize + 1];
    // The limit keeps one byte of text free for the terminator added below.
    DWORD size = kReadBufferSize;
    if (!ReadValue(valueName, REG_SZ, text, &size)) {
        return false;
    }
    // A stored text need not carry its terminator.
    text[size] = '\0';
    // An oversized text fails rather than being cut; for example, "abc" needs an outSize of at
    // least 4.
    if (std::strlen(text) + 1 > outSize) {
        return false;
    }
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
}

bool GameEngine::SetRegistryFloat(const char* valueName, float value)
{
    char text[64];
    // %f keeps six decimals, so a value such as 0.0000001 is stored as "0.000000" and reads back
    // as 0.
    std::snprintf(text, sizeof text, "%f", value);
    return SetRegistryString(valueName, text);
}

bool GameEngine::GetRegistryFloat(const char* valueName, float* out)
{
    char text[kReadBufferSize];
    if (out == nullptr || !GetRegistryString(valueName, text, sizeof text)) {
        return false;
    }
    *out = static_cast<float>(StrToFloat(text));
    return true;
}

bool GameEngine::SetRegistryDword(const char* valueName, uint32_t value)
{
    BYTE bytes[4];
    // The bytes are laid out little-endian explicitly, which is the order REG_DWORD data uses.
    WriteLittleEndian32(bytes, value);
    return WriteValue(valueName, REG_DWORD, bytes, sizeof bytes);
}

bool GameEngine::GetRegistryDword(const char* valueName, uint32_t* out)
{
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    // Exactly four stored bytes are required.
    if (out == nullptr || !ReadValue(valueName, REG_DWORD, bytes, &size) || size != 4) {
        return false;
    }
    *out = ReadLittleEndian32(bytes);
    return true;
}

bool GameEngine::SetRegistryBinary(const char* valueName, const void* data, uint32_t size)
{
    // Null or empty data is refused before any key is opened.
    if (data == nullptr || size == 0) {
        return false;
    }
    return WriteValue(valueName, REG_BINARY, data, size);
}

bool GameEngine::GetRegistryBinary(const char* valueName, void* out, uint32_t* outSize)
{
    if (outSize == nullptr) {
        return false;
    }
    // The caller's room becomes the size limit for ReadValue.
    DWORD size = *outSize;
    if (!ReadValue(valueName, REG_BINARY, out, &size)) {
        return false;
    }
    *outSize = size;
    return true;
}

void GameEngine::SetAppName(const char* name)
{
    // A name that does not fit the 32-byte field with its terminator is refused, and the current
    // name is kept; for example, 31 characters are accepted and 32 are refused.
    if (name == nullptr || std::strlen(name) >= sizeof applicationName) {
        return;
    }
    StrCopyN(applicationName, name, static_cast<int32_t>(sizeof applicationName));
    // An empty name clears the application name, and no key is created.
    if (applicationName[0] == '\0') {
        return;
    }
    HKEY key;
    // Opening for writing creates the application key, so later reads can find it.
    if (OpenAppKey(true, &key)) {
        RegCloseKey(key);
    }
}
