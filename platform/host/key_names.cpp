/*
 * Looks up scan codes for the input script. KeyCodeFromName matches a key name against kKeyNames
 * without regard to case, and KeyNameFromCode goes the other way. KeyForCharacter uses kTyping to
 * find the key and shift state that type one byte. Both tables are scanned in order from the top,
 * so the order of their entries decides which match wins.
 */
#include "platform/host/key_names.h"

#include "platform/types/dik_codes.h"

namespace host {

namespace {

// One script name and its scan code; several names may give one code, so a code maps back to only
// one name.
struct KeyName {
    const char* name;
    int code;
};

// Script names are the scan-code names without their prefix, aliases included.
const KeyName kKeyNames[] = {
    {"ESCAPE", DIK_ESCAPE},
    {"1", DIK_1},
    {"2", DIK_2},
    {"3", DIK_3},
    {"4", DIK_4},
    {"5", DIK_5},
    {"6", DIK_6},
    {"7", DIK_7},
    {"8", DIK_8},
    {"9", DIK_9},
    {"0", DIK_0},
    {"MINUS", DIK_MINUS},
    {"EQUALS", DIK_EQUALS},
    {"BACK", DIK_BACK},
    {"TAB", DIK_TAB},
    {"Q", DIK_Q},
    {"W", DIK_W},
    {"E", DIK_E},
    {"R", DIK_R},
    {"T", DIK_T},
    {"Y", DIK_Y},
    {"U", DIK_U},
    {"I", DIK_I},
    {"O", DIK_O},
    {"P", DIK_P},
    {"LBRACKET", DIK_LBRACKET},
    {"RBRACKET", DIK_RBRACKET},
    {"RETURN", DIK_RETURN},
    {"LCONTROL", DIK_LCONTROL},
    {"A", DIK_A},
    {"S", DIK_S},
    {"D", DIK_D},
    {"F", DIK_F},
    {"G", DIK_G},
    {"H", DIK_H},
    {"J", DIK_J},
    {"K", DIK_K},
    {"L", DIK_L},
    {"SEMICOLON", DIK_SEMICOLON},
    {"APOSTROPHE", DIK_APOSTROPHE},
    {"GRAVE", DIK_GRAVE},
    {"LSHIFT", DIK_LSHIFT},
    {"BACKSLASH", DIK_BACKSLASH},
    {"Z", DIK_Z},
    {"X", DIK_X},
    {"C", DIK_C},
    {"V", DIK_V},
    {"B", DIK_B},
    {"N", DIK_N},
    {"M", DIK_M},
    {"COMMA", DIK_COMMA},
    {"PERIOD", DIK_PERIOD},
    {"SLASH", DIK_SLASH},
    {"RSHIFT", DIK_RSHIFT},
    {"MULTIPLY", DIK_MULTIPLY},
    {"LMENU", DIK_LMENU},
    {"SPACE", DIK_SPACE},
    {"CAPITAL", DIK_CAPITAL},
    {"F1", DIK_F1},
    {"F2", DIK_F2},
    {"F3", DIK_F3},
    {"F4", DIK_F4},
    {"F5", DIK_F5},
    {"F6", DIK_F6},
    {"F7", DIK_F7},
    {"F8", DIK_F8},
    {"F9", DIK_F9},
    {"F10", DIK_F10},
    {"NUMLOCK", DIK_NUMLOCK},
    {"SCROLL", DIK_SCROLL},
    {"NUMPAD7", DIK_NUMPAD7},
    {"NUMPAD8", DIK_NUMPAD8},
    {"NUMPAD9", DIK_NUMPAD9},
    {"SUBTRACT", DIK_SUBTRACT},
    {"NUMPAD4", DIK_NUMPAD4},
    {"NUMPAD5", DIK_NUMPAD5},
    {"NUMPAD6", DIK_NUMPAD6},
    {"ADD", DIK_ADD},
    {"NUMPAD1", DIK_NUMPAD1},
    {"NUMPAD2", DIK_NUMPAD2},
    {"NUMPAD3", DIK_NUMPAD3},
    {"NUMPAD0", DIK_NUMPAD0},
    {"DECIMAL", DIK_DECIMAL},
    {"OEM_102", DIK_OEM_102},
    {"F11", DIK_F11},
    {"F12", DIK_F12},
    {"F13", DIK_F13},
    {"F14", DIK_F14},
    {"F15", DIK_F15},
    {"KANA", DIK_KANA},
    {"ABNT_C1", DIK_ABNT_C1},
    {"CONVERT", DIK_CONVERT},
    {"NOCONVERT", DIK_NOCONVERT},
    {"YEN", DIK_YEN},
    {"ABNT_C2", DIK_ABNT_C2},
    {"NUMPADEQUALS", DIK_NUMPADEQUALS},
    {"PREVTRACK", DIK_PREVTRACK},
    {"AT", DIK_AT},
    {"COLON", DIK_COLON},
    {"UNDERLINE", DIK_UNDERLINE},
    {"KANJI", DIK_KANJI},
    {"STOP", DIK_STOP},
    {"AX", DIK_AX},
    {"UNLABELED", DIK_UNLABELED},
    {"NEXTTRACK", DIK_NEXTTRACK},
    {"NUMPADENTER", DIK_NUMPADENTER},
    {"RCONTROL", DIK_RCONTROL},
    {"MUTE", DIK_MUTE},
    {"CALCULATOR", DIK_CALCULATOR},
    {"PLAYPAUSE", DIK_PLAYPAUSE},
    {"MEDIASTOP", DIK_MEDIASTOP},
    {"VOLUMEDOWN", DIK_VOLUMEDOWN},
    {"VOLUMEUP", DIK_VOLUMEUP},
    {"WEBHOME", DIK_WEBHOME},
    {"NUMPADCOMMA", DIK_NUMPADCOMMA},
    {"DIVIDE", DIK_DIVIDE},
    {"SYSRQ", DIK_SYSRQ},
    {"RMENU", DIK_RMENU},
    {"PAUSE", DIK_PAUSE},
    {"HOME", DIK_HOME},
    {"UP", DIK_UP},
    {"PRIOR", DIK_PRIOR},
    {"LEFT", DIK_LEFT},
    {"RIGHT", DIK_RIGHT},
    {"END", DIK_END},
    {"DOWN", DIK_DOWN},
    {"NEXT", DIK_NEXT},
    {"INSERT", DIK_INSERT},
    {"DELETE", DIK_DELETE},
    {"LWIN", DIK_LWIN},
    {"RWIN", DIK_RWIN},
    {"APPS", DIK_APPS},
    {"POWER", DIK_POWER},
    {"SLEEP", DIK_SLEEP},
    {"WAKE", DIK_WAKE},
    {"WEBSEARCH", DIK_WEBSEARCH},
    {"WEBFAVORITES", DIK_WEBFAVORITES},
    {"WEBREFRESH", DIK_WEBREFRESH},
    {"WEBSTOP", DIK_WEBSTOP},
    {"WEBFORWARD", DIK_WEBFORWARD},
    {"WEBBACK", DIK_WEBBACK},
    {"MYCOMPUTER", DIK_MYCOMPUTER},
    {"MAIL", DIK_MAIL},
    {"MEDIASELECT", DIK_MEDIASELECT},
    {"BACKSPACE", DIK_BACKSPACE},
    {"NUMPADSTAR", DIK_NUMPADSTAR},
    {"LALT", DIK_LALT},
    {"CAPSLOCK", DIK_CAPSLOCK},
    {"NUMPADMINUS", DIK_NUMPADMINUS},
    {"NUMPADPLUS", DIK_NUMPADPLUS},
    {"NUMPADPERIOD", DIK_NUMPADPERIOD},
    {"NUMPADSLASH", DIK_NUMPADSLASH},
    {"RALT", DIK_RALT},
    {"UPARROW", DIK_UPARROW},
    {"PGUP", DIK_PGUP},
    {"LEFTARROW", DIK_LEFTARROW},
    {"RIGHTARROW", DIK_RIGHTARROW},
    {"DOWNARROW", DIK_DOWNARROW},
    {"PGDN", DIK_PGDN},
    {"CIRCUMFLEX", DIK_CIRCUMFLEX},
};

// Only ASCII is handled: bytes outside a to z, including those 0x80 and up, are returned
// unchanged.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The comparison ignores case, and the final test makes a prefix fail, so "F1" does not match
// "F10".
bool SameName(const char* a, const char* b)
{
    while (*a != '\0' && *b != '\0') {
        if (Upper(*a) != Upper(*b)) {
            return false;
        }
        ++a;
        ++b;
    }
    return *a == *b;
}

// What each key types on the UK layout the game reads keys with: {unshifted, shifted}.
struct KeyCharacters {
    // These are the same scan code values that kKeyNames holds, so a typed key and a named key
    // produce identical events.
    int code;
    // The bytes typed without and with shift are unsigned, so table entries above 0x7F compare
    // correctly with the unsigned character that KeyForCharacter takes.
    unsigned char plain;
    unsigned char shifted;
};

// Keys without a character of their own, such as RETURN or TAB, are absent, so typed text cannot
// press them; space lists the same byte in both columns, and the first loop always picks it
// unshifted.
const KeyCharacters kTyping[] = {
    {DIK_1, '1', '!'},         {DIK_2, '2', '"'},         {DIK_3, '3', 0xA3},          {DIK_4, '4', '$'},
    {DIK_5, '5', '%'},         {DIK_6, '6', '^'},         {DIK_7, '7', '&'},           {DIK_8, '8', '*'},
    {DIK_9, '9', '('},         {DIK_0, '0', ')'},         {DIK_MINUS, '-', '_'},       {DIK_EQUALS, '=', '+'},
    {DIK_Q, 'q', 'Q'},         {DIK_W, 'w', 'W'},         {DIK_E, 'e', 'E'},           {DIK_R, 'r', 'R'},
    {DIK_T, 't', 'T'},         {DIK_Y, 'y', 'Y'},         {DIK_U, 'u', 'U'},           {DIK_I, 'i', 'I'},
    {DIK_O, 'o', 'O'},         {DIK_P, 'p', 'P'},         {DIK_LBRACKET, '[', '{'},    {DIK_RBRACKET, ']', '}'},
    {DIK_A, 'a', 'A'},         {DIK_S, 's', 'S'},         {DIK_D, 'd', 'D'},           {DIK_F, 'f', 'F'},
    {DIK_G, 'g', 'G'},         {DIK_H, 'h', 'H'},         {DIK_J, 'j', 'J'},           {DIK_K, 'k', 'K'},
    {DIK_L, 'l', 'L'},         {DIK_SEMICOLON, ';', ':'}, {DIK_APOSTROPHE, '\'', '@'}, {DIK_GRAVE, '`', 0xAC},
    {DIK_BACKSLASH, '#', '~'}, {DIK_Z, 'z', 'Z'},         {DIK_X, 'x', 'X'},           {DIK_C, 'c', 'C'},
    {DIK_V, 'v', 'V'},         {DIK_B, 'b', 'B'},         {DIK_N, 'n', 'N'},           {DIK_M, 'm', 'M'},
    {DIK_COMMA, ',', '<'},     {DIK_PERIOD, '.', '>'},    {DIK_SLASH, '/', '?'},       {DIK_SPACE, ' ', ' '},
};

}  // namespace

// A linear search over the whole table; it returns -1 for a null or unknown name, which
// AddKeyEvent reports as an unknown key.
int KeyCodeFromName(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (const KeyName& key : kKeyNames) {
        if (SameName(key.name, name)) {
            return key.code;
        }
    }
    return -1;
}

// Returns the first name listed for the code, or nullptr when no entry has it; the names are
// string literals that live for the whole run.
const char* KeyNameFromCode(int code)
{
    for (const KeyName& key : kKeyNames) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

// For example, 'Q' is in no plain column, so the second loop finds DIK_Q with shifted true; '\n'
// is in neither column, so the function returns false and leaves code and shifted untouched.
bool KeyForCharacter(unsigned char character, int* code, bool* shifted)
{
    // Unshifted first, so that a character on two keys needs no shift.
    for (const KeyCharacters& key : kTyping) {
        if (key.plain == character) {
            *code = key.code;
            *shifted = false;
            return true;
        }
    }
    // Reached only when no key types the character unshifted.
    for (const KeyCharacters& key : kTyping) {
        if (key.shifted == character) {
            *code = key.code;
            *shifted = true;
            return true;
        }
    }
    return false;
}

}  // namespace host
