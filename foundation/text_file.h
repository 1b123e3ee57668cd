#pragma once
// A token reader for plain text data files: white space and NULs are skipped, ';' starts a
// comment to the line end, "..." is a quoted text (to the next quote or line end), a word
// starts with a letter, digit or '-' and goes on through letters, digits, '.', '_' and '-'
// (the character that ends it is consumed), and any other character is a token by itself.
#include <cstdint>
#include <cstdio>

constexpr int32_t kTextFileTokenSize = 96;  // the typed readers' token text

// Reads the next token into out, keeping at most outSize - 1 characters (the rest of a
// longer token is read and dropped); out is always terminated when outSize > 0. False at the
// end of the file (with out holding what the last token read before it) or for a null out.
bool ReadToken(FILE* file, char* out, int32_t outSize);
// One token compared with text exactly; false for a null file or text.
bool ReadTokenIs(FILE* file, const char* text);
int32_t ReadTokenInt(FILE* file);   // StrToInt of one token; 0 for a null file
double ReadTokenFloat(FILE* file);  // StrToFloat of one token; 0.0 for a null file
// "true" / "false" exactly, else StrToInt(token) != 0; false for a null file.
bool ReadTokenBool(FILE* file);
