/*
 * Bounded helpers on terminated strings: copying, appending with spaces, signed and case-folded
 * comparison, decimal conversion and bit reversal. Each checks its pointers first and writes only
 * within the size the caller gives.
 */
#include "foundation/strings.h"

#include <cstdlib>

char* StrCopyN(char* dst, const char* src, int32_t size)
{
    if (dst == nullptr || src == nullptr || size < 2) {
        return nullptr;
    }
    int32_t i = 0;
    // With size 4 and "hello", three characters fit, giving "hel".
    for (; i < size - 1 && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    dst[i] = '\0';
    return dst;
}

void StrAppendSpaced(char* dst, const char* src, int16_t spaces, int16_t size)
{
    if (dst == nullptr || size < 1) {
        return;
    }
    int16_t length = 0;
    // Stops at size - 1, so a dst with no terminator in range is cut there.
    while (length < size - 1 && dst[length] != '\0') {
        ++length;
    }
    // The spaces need room for at least one more character: dst "ab", size 8 and 2 spaces gives 2
    // < 5, and then "xyz" fills it to "ab  xyz".
    if (spaces > 0 && length < size - spaces - 1) {
        for (int16_t i = 0; i < spaces; ++i) {
            dst[length++] = ' ';
        }
    }
    if (src != nullptr) {
        for (const char* p = src; *p != '\0' && length < size - 1; ++p) {
            dst[length++] = *p;
        }
    }
    dst[length] = '\0';
}

int32_t StrCompare(const char* a, const char* b)
{
    if (a == b) {
        return 0;
    }
    if (a == nullptr || b == nullptr) {
        // A null sorts before any string; two nulls were already equal above.
        return a == nullptr ? -1 : 1;
    }
    // Signed 8-bit characters on every platform: the name pool's tree order depends on it.
    for (;; ++a, ++b) {
        const int ca = static_cast<int8_t>(*a);
        const int cb = static_cast<int8_t>(*b);
        if (ca != cb) {
            // Example: "ab" against "a" gives 'b' - 0 = 98.
            return ca - cb;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

bool StrEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return StrCompare(a, b) == 0;
}

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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
    // Checks that b ended too, so "Abc" against "aBcd" is false.
    return LowerAscii(*a) == LowerAscii(*b);
}

int32_t StrToInt(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    // strtol instead of atoi: out-of-range input saturates rather than being undefined.
    const long value = std::strtol(text, nullptr, 10);
    // These limits are reached only where long is wider than 32 bits.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

double StrToFloat(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    return std::strtod(text, nullptr);
}

bool IsNumberText(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // Only the character set is checked, not the order, so "1-2" also passes.
    for (const char* p = text; *p != '\0'; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-')) {
            return false;
        }
    }
    return true;
}

void ReverseBits(uint8_t* value)
{
    if (value == nullptr) {
        return;
    }
    uint8_t in = *value;
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        // Each step moves in's low bit into out's low end: 0x01 becomes 0x80 and 0x06 becomes
        // 0x60.
        out = static_cast<uint8_t>((out << 1) | (in & 1));
        in = static_cast<uint8_t>(in >> 1);
    }
    *value = out;
}
