#pragma once
// Key names for scripted input and the keys that type each character.

namespace host {

// The scan code of a name such as "RETURN" or "numpad7" (case ignored), or -1.
int KeyCodeFromName(const char* name);

// The first name of a scan code, or null.
const char* KeyNameFromCode(int code);

// The key that types a character on the UK layout and whether it needs shift; false
// for a character no key types.
bool KeyForCharacter(unsigned char character, int* code, bool* shifted);

}  // namespace host
