#pragma once
// Free functions on terminated 8-bit strings. They allocate nothing and keep no state; every
// write is bounded by the size the caller gives.
#include <cstdint>

// Copies at most size - 1 characters and terminates dst; returns dst. Null (nothing written)
// for a null dst or src or a size below 2.
char* StrCopyN(char* dst, const char* src, int32_t size);
// Appends `spaces` spaces (all or none) and then src to dst, within a text of size
// characters; dst stays terminated.
void StrAppendSpaced(char* dst, const char* src, int16_t spaces, int16_t size);
// 0 when equal, else the difference of the first differing characters as signed 8-bit values
// (the terminator counts). This is the name pool's order.
int32_t StrCompare(const char* a, const char* b);
// Exact, case-sensitive equality; false when either is null.
bool StrEqual(const char* a, const char* b);
// Equality without regard to letter case, ASCII letters only (whatever the locale), as file,
// path, model and material names compare; false when either is null.
bool NameEqualNoCase(const char* a, const char* b);
// The C library's decimal conversions; 0 for null or when nothing fits.
int32_t StrToInt(const char* text);
double StrToFloat(const char* text);
// True for a non-empty text of digits, '.' and '-' only.
bool IsNumberText(const char* text);
// Reverses the eight bits of the byte in place.
void ReverseBits(uint8_t* value);
