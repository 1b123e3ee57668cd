#include "materials/material_environment.h"

#include "engine/game_engine.h"
#include "foundation/message_manager.h"

D3DFORMAT MaterialsBackBufferFormat()
{
    return g_gameEngine != nullptr ? g_gameEngine->backBufferFormat : D3DFMT_UNKNOWN;
}

void MaterialsChangeDir(uint32_t pathId)
{
    if (g_gameEngine != nullptr) {
        g_gameEngine->ChangeDirById(pathId);
    }
}

void BeginTextureSection()
{
    if (g_messageManager != nullptr) g_messageManager->BeginSection("Texture Loader");
}

void EndTextureSection()
{
    if (g_messageManager != nullptr) g_messageManager->EndSection();
}

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

bool NameEqualNoCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    while (*a != '\0' && LowerAscii(*a) == LowerAscii(*b)) {
        ++a;
        ++b;
    }
    return LowerAscii(*a) == LowerAscii(*b);
}

bool IsDataTreeName(const char* name, const char* what)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    bool safe = !IsSeparator(name[0]) && name[1] != ':';
    // Each component between separators must not be "..".
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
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
