/*
 * Reads two text formats into the Material Manager. A texture list holds one entry per line: '+'
 * and a number sets the group, '<' number '>' name loads a texture, and '>' ends the list. A
 * material file is a stream of tokens: GROUP numbers and MATERIAL or ALPHA_MAT blocks, up to END.
 * Both load through LoadTexture and tag what they make with currentGroup, so a group entry applies
 * to everything after it.
 */
#include <cstdio>
#include <cstring>

#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "materials/material_class.h"
#include "materials/material_environment.h"
#include "materials/material_manager.h"
#include "materials/texture_list.h"
#include "platform/win32/files.h"

namespace {

constexpr int32_t kListLineSize = 32;  // 31 characters and a terminator

// Reads one line (to a line feed, a NUL or the end of the file) into line; false at the end
// of the file with nothing read. A line longer than the format allows is read whole and
// marked, so the caller can refuse it.
bool ReadListLine(FILE* file, char* line, bool* tooLong)
{
    // Characters past the 31st are dropped but still consumed, so the next read starts on the next
    // line: a 40-character line keeps its first 31 and sets tooLong.
    int32_t length = 0;
    *tooLong = false;
    int c = std::fgetc(file);
    if (c == EOF) {
        return false;
    }
    while (c != EOF && c != '\n' && c != '\0') {
        if (length < kListLineSize - 1) {
            line[length++] = static_cast<char>(c);
        } else {
            *tooLong = true;
        }
        c = std::fgetc(file);
    }
    line[length] = '\0';
    return true;
}

// A token of the material file; a word that ends the file still counts.
bool NextMaterialToken(FILE* file, char* token)
{
    return ReadToken(file, token, kTextFileTokenSize) || token[0] != '\0';
}

}  // namespace

// Example: "<12>stone.tga" gives number 12 and name stone.tga, and a number starting with n or N
// gives 0. A line without '>', or with nothing after it, is refused.
bool ParseTextureListLine(const char* line, char* name, uint16_t* number)
{
    if (line == nullptr || name == nullptr || number == nullptr || line[0] != '<') {
        return false;
    }
    const char* close = std::strchr(line, '>');
    if (close == nullptr || close[1] == '\0') {
        return false;
    }
    char digits[kListLineSize] = {};
    const size_t digitCount = static_cast<size_t>(close - (line + 1));
    std::memcpy(digits, line + 1, digitCount < sizeof digits ? digitCount : sizeof digits - 1);
    *number = (digits[0] == 'n' || digits[0] == 'N') ? 0 : static_cast<uint16_t>(StrToInt(digits));
    StrCopyN(name, close + 1, kListLineSize);
    return true;
}

// Lines with any other first character are ignored, and a badly formed entry only logs. Every
// texture is loaded with no colour key and mip flag 1, and the number in the entry is not used.
// S_OK does not mean that every texture loaded.
HRESULT MaterialManager::LoadTextureList(const char* file)
{
    FILE* list = file != nullptr ? PlatformOpenFile(file, "r") : nullptr;
    if (list == nullptr) {
        return E_FAIL;
    }
    char line[kListLineSize];
    bool tooLong = false;
    int32_t lineNumber = 0;
    while (ReadListLine(list, line, &tooLong)) {
        ++lineNumber;
        if (line[0] == '>') {
            break;
        }
        if (tooLong) {
            LogWarningLine("Texture list line %d is longer than 31 characters, skipped", lineNumber);
            continue;
        }
        if (line[0] == '+') {
            currentGroup = static_cast<uint32_t>(StrToInt(line + 1));
        } else if (line[0] == '<') {
            char name[kListLineSize];
            uint16_t number = 0;
            if (ParseTextureListLine(line, name, &number)) {
                LoadTexture(name, 0, 1, kPathTextures);
            } else {
                LogWarningLine("Texture list line %d has no texture name", lineNumber);
            }
        }
    }
    std::fclose(list);
    // Leaves the working directory on the application path.
    MaterialsChangeDir(kPathApp);
    return S_OK;
}

// Even a texture that fails to load gets a material, one without layers. Clamping starts from
// ForceClamp and filtering as bilinear; the options override them, FONT takes two numbers, and
// unknown tokens are ignored.
HRESULT MaterialManager::ReadMaterialBlock(FILE* file, uint8_t colourKey)
{
    char token[kTextFileTokenSize];
    if (!NextMaterialToken(file, token) || !StrEqual(token, "{")) {
        return E_FAIL;
    }
    if (!NextMaterialToken(file, token)) {
        return E_FAIL;
    }
    TextureClass* t = LoadTexture(token, colourKey, 1, kPathTextures);
    MaterialClass* m = CreateMaterial(t);
    if (m == nullptr) {
        return E_FAIL;
    }
    m->clampFlag = ForceClamp;
    m->pointFlag = 0;
    for (;;) {
        if (!NextMaterialToken(file, token)) {
            LogWarningLine("Material file ends inside a block");
            return E_FAIL;
        }
        if (StrEqual(token, "}")) {
            return S_OK;
        }
        if (StrEqual(token, "GLOW")) {
            m->blendMode = kBlendAdditive;
        } else if (StrEqual(token, "CLAMP")) {
            m->clampFlag = 1;
        } else if (StrEqual(token, "POINT")) {
            m->pointFlag = 1;
        } else if (StrEqual(token, "FONT")) {
            char w[kTextFileTokenSize];
            char h[kTextFileTokenSize];
            if (!NextMaterialToken(file, w) || !NextMaterialToken(file, h)) {
                LogWarningLine("Material file ends inside a block");
                return E_FAIL;
            }
            m->SetFontGrid(static_cast<float>(StrToFloat(w)), static_cast<float>(StrToFloat(h)));
        }
    }
}

// S_OK only when END is reached. A failed block or a missing group number stops reading, and the
// materials already made stay.
HRESULT MaterialManager::LoadMaterialFile(const char* file)
{
    FILE* input = file != nullptr ? PlatformOpenFile(file, "r") : nullptr;
    if (input == nullptr) {
        return E_FAIL;
    }
    HRESULT result = E_FAIL;
    char token[kTextFileTokenSize];
    while (NextMaterialToken(input, token)) {
        if (StrEqual(token, "END")) {
            result = S_OK;
            break;
        }
        if (StrEqual(token, "GROUP")) {
            char number[kTextFileTokenSize];
            if (!NextMaterialToken(input, number)) {
                break;
            }
            currentGroup = static_cast<uint32_t>(StrToInt(number));
        } else if (StrEqual(token, "MATERIAL") || StrEqual(token, "ALPHA_MAT")) {
            if (FAILED(ReadMaterialBlock(input, StrEqual(token, "ALPHA_MAT") ? 1 : 0))) {
                break;
            }
        }
    }
    std::fclose(input);
    return result;
}
