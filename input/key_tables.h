#pragma once
// The keyboard's fixed tables: a name per key code and the characters a key types on a UK
// layout, unshifted and shifted (Windows-1252 bytes).
#include <cstdint>

// "Null" for unnamed codes 0..221, "Not A Key" outside.
const char* KeyName(int32_t code);
// The character key code types, shifted or not; 0 for a control key or a code outside 0..221.
uint8_t KeyCharacter(int32_t code, bool shifted);
// The lowest code whose name equals word exactly; -1 when none.
int32_t KeyCodeForName(const char* word);
