/*
 * Implements the token reader and the typed readers built on it. ReadToken skips blanks and ';'
 * comments, then reads a quoted text, a word or a single character. Each typed reader reads one
 * token into a kTextFileTokenSize buffer and converts it.
 */
#include "foundation/text_file.h"

#include <cctype>

#include "foundation/strings.h"

namespace {

bool IsSkipped(int c)
{
    // NUL counts as a blank, so stray zero bytes in a file are skipped.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0;
}

bool StartsWord(int c)
{
    return std::isalpha(c) || std::isdigit(c) || c == '-';
}

bool ContinuesWord(int c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

// Appends c while there is room, so an overlong token is cut but still read whole.
void Store(char* out, int32_t outSize, int32_t* length, int c)
{
    if (*length < outSize - 1) {
        out[(*length)++] = static_cast<char>(c);
    }
}

}  // namespace

bool ReadToken(FILE* file, char* out, int32_t outSize)
{
    if (out == nullptr || outSize < 1) {
        return false;
    }
    // Emptied before the file check, so a failing call still leaves a terminated text.
    out[0] = '\0';
    if (file == nullptr) {
        return false;
    }
    int c;
    for (;;) {
        c = std::fgetc(file);
        if (c == EOF) {
            return false;
        }
        if (IsSkipped(c)) {
            continue;
        }
        if (c == ';') {
            do {
                c = std::fgetc(file);
            } while (c != EOF && c != '\n');
            // A comment running to the end of the file ends the read.
            if (c == EOF) {
                return false;
            }
            continue;
        }
        break;
    }
    int32_t length = 0;
    if (c == '"') {
        for (;;) {
            c = std::fgetc(file);
            if (c == EOF) {
                out[length] = '\0';
                return false;
            }
            // A quote left open ends at the newline, which is consumed.
            if (c == '"' || c == '\n') {
                out[length] = '\0';
                return true;
            }
            Store(out, outSize, &length, c);
        }
    }
    if (StartsWord(c)) {
        Store(out, outSize, &length, c);
        for (;;) {
            c = std::fgetc(file);
            // A last word with nothing after it still fills out but reports the end of the file.
            if (c == EOF) {
                out[length] = '\0';
                return false;
            }
            // The ending character is consumed: in "size=4" the '=' is lost and the next token is
            // "4".
            if (!ContinuesWord(c)) {
                out[length] = '\0';
                return true;
            }
            Store(out, outSize, &length, c);
        }
    }
    Store(out, outSize, &length, c);
    out[length] = '\0';
    return true;
}

bool ReadTokenIs(FILE* file, const char* text)
{
    if (file == nullptr || text == nullptr) {
        return false;
    }
    char token[kTextFileTokenSize];
    // The return value is not checked; at the end of the file out holds "" or the last word read,
    // and that is what gets compared.
    ReadToken(file, token, kTextFileTokenSize);
    return StrEqual(token, text);
}

int32_t ReadTokenInt(FILE* file)
{
    if (file == nullptr) {
        return 0;
    }
    char token[kTextFileTokenSize];
    ReadToken(file, token, kTextFileTokenSize);
    return StrToInt(token);
}

double ReadTokenFloat(FILE* file)
{
    if (file == nullptr) {
        return 0.0;
    }
    char token[kTextFileTokenSize];
    ReadToken(file, token, kTextFileTokenSize);
    return StrToFloat(token);
}

bool ReadTokenBool(FILE* file)
{
    if (file == nullptr) {
        return false;
    }
    char token[kTextFileTokenSize];
    ReadToken(file, token, kTextFileTokenSize);
    if (StrEqual(token, "true")) {
        return true;
    }
    if (StrEqual(token, "false")) {
        return false;
    }
    // So "1" is true, while "0" or a non-number such as "yes" is false.
    return StrToInt(token) != 0;
}
