/*
 * Builds one table at compile time from a sparse list, giving every key code 0..221 a name plus an
 * unshifted and a shifted character, then answers lookups by code and by name. Unlisted codes are
 * named Null and type nothing; listed keys with no character are control keys.
 */
#include "input/key_tables.h"

#include <array>

#include "foundation/strings.h"
#include "input/input_event.h"

namespace {

// A zero unshifted character marks a key that types nothing; its shifted character is then
// ignored.
struct KeyEntry {
    uint8_t code;
    const char* name;
    char unshifted;
    char shifted;
};

// Codes not listed are named "Null" and type nothing.
constexpr KeyEntry kKeys[] = {
    {1, "Escape", 0, 0},       {2, "1", '1', '!'},        {3, "2", '2', '"'},        {4, "3", '3', '\xA3'},
    {5, "4", '4', '$'},        {6, "5", '5', '%'},        {7, "6", '6', '^'},        {8, "7", '7', '&'},
    {9, "8", '8', '*'},        {10, "9", '9', '('},       {11, "0", '0', ')'},       {12, "-", '-', '_'},
    {13, "=", '=', '+'},       {14, "Backspace", 0, 0},   {15, "Tab", 0, 0},         {16, "q", 'q', 'Q'},
    {17, "w", 'w', 'W'},       {18, "e", 'e', 'E'},       {19, "r", 'r', 'R'},       {20, "t", 't', 'T'},
    {21, "y", 'y', 'Y'},       {22, "u", 'u', 'U'},       {23, "i", 'i', 'I'},       {24, "o", 'o', 'O'},
    {25, "p", 'p', 'P'},       {26, "[", '[', '{'},       {27, "]", ']', '}'},       {28, "Return", 0, 0},
    {29, "Left Ctrl", 0, 0},   {30, "a", 'a', 'A'},       {31, "s", 's', 'S'},       {32, "d", 'd', 'D'},
    {33, "f", 'f', 'F'},       {34, "g", 'g', 'G'},       {35, "h", 'h', 'H'},       {36, "j", 'j', 'J'},
    {37, "k", 'k', 'K'},       {38, "l", 'l', 'L'},       {39, ";", ';', ':'},       {40, "'", '\'', '@'},
    {41, "\xAC", '`', '\xAC'}, {42, "Left Shift", 0, 0},  {43, "#", '#', '~'},       {44, "z", 'z', 'Z'},
    {45, "x", 'x', 'X'},       {46, "c", 'c', 'C'},       {47, "v", 'v', 'V'},       {48, "b", 'b', 'B'},
    {49, "n", 'n', 'N'},       {50, "m", 'm', 'M'},       {51, ",", ',', '<'},       {52, ".", '.', '>'},
    {53, "/", '/', '?'},       {54, "Right Shift", 0, 0}, {55, "*", '*', '*'},       {56, "Left Alt", 0, 0},
    {57, "Space", ' ', ' '},   {58, "Caps Lock", 0, 0},   {59, "F1", 0, 0},          {60, "F2", 0, 0},
    {61, "F3", 0, 0},          {62, "F4", 0, 0},          {63, "F5", 0, 0},          {64, "F6", 0, 0},
    {65, "F7", 0, 0},          {66, "F8", 0, 0},          {67, "F9", 0, 0},          {68, "F10", 0, 0},
    {69, "Num Lock", 0, 0},    {70, "Scroll Lock", 0, 0}, {71, "N-pad 7", '7', '7'}, {72, "N-pad 8", '8', '8'},
    {73, "N-pad 9", '9', '9'}, {74, "-", '-', '-'},       {75, "N-pad 4", '4', '4'}, {76, "N-pad 5", '5', '5'},
    {77, "N-pad 6", '6', '6'}, {78, "+", '+', '+'},       {79, "N-pad 1", '1', '1'}, {80, "N-pad 2", '2', '2'},
    {81, "N-pad 3", '3', '3'}, {82, "N-pad 0", '0', '0'}, {83, ".", '.', '.'},       {87, "F11", 0, 0},
    {88, "F12", 0, 0},         {100, "F13", 0, 0},        {101, "F14", 0, 0},        {102, "F15", 0, 0},
    {112, "Kana", 0, 0},       {121, "Conv", 0, 0},       {123, "No Conv", 0, 0},    {125, "Yen", 0, 0},
    {141, "=", '=', '='},      {144, "Circ", 0, 0},       {145, "@", '@', '@'},      {146, ":", ':', ':'},
    {147, "_", '_', '_'},      {148, "Kanji", 0, 0},      {149, "Stop", 0, 0},       {150, "Ax", 0, 0},
    {151, "Unlab", 0, 0},      {156, "Enter", 0, 0},      {157, "Right Ctrl", 0, 0}, {179, ",", ',', ','},
    {181, "/", '/', '/'},      {183, "Print Scr", 0, 0},  {184, "Right Alt", 0, 0},  {199, "Home", 0, 0},
    {200, "Up", 0, 0},         {201, "Page Up", 0, 0},    {203, "Left", 0, 0},       {205, "Right", 0, 0},
    {207, "End", 0, 0},        {208, "Down", 0, 0},       {209, "Page Down", 0, 0},  {210, "Insert", 0, 0},
    {211, "Del", 0, 0},        {219, "Left win", 0, 0},   {220, "Right Win", 0, 0},  {221, "App key", 0, 0},
};

struct KeyTable {
    // Indexed by key code; characters[code][0] is the unshifted byte and [1] the shifted one.
    const char* names[kKeyCodeCount];
    uint8_t characters[kKeyCodeCount][2];
};

// Every code in the list must be below kKeyCodeCount. A larger one would index past the arrays,
// which a constant expression rejects at compile time.
constexpr KeyTable BuildTable()
{
    KeyTable table{};
    for (uint32_t code = 0; code < kKeyCodeCount; ++code) {
        table.names[code] = "Null";
        table.characters[code][0] = 0;
        // The shifted slot holds the code itself for unlisted keys, but KeyCharacter never returns
        // it because slot 0 stays 0.
        table.characters[code][1] = static_cast<uint8_t>(code);
    }
    for (const KeyEntry& key : kKeys) {
        table.names[key.code] = key.name;
        // Only a key with a character overwrites the pair. For example, code 2 gets '1' and '!',
        // while Escape keeps 0 and 1.
        if (key.unshifted != 0) {
            table.characters[key.code][0] = static_cast<uint8_t>(key.unshifted);
            table.characters[key.code][1] = static_cast<uint8_t>(key.shifted);
        }
    }
    return table;
}

// Being constexpr, the table is complete before any code runs, so lookups need no setup.
constexpr KeyTable kTable = BuildTable();

}  // namespace

const char* KeyName(int32_t code)
{
    // For example, -1 or 222 give Not A Key, while 84, which is unlisted, gives Null.
    if (code < 0 || code >= static_cast<int32_t>(kKeyCodeCount)) {
        return "Not A Key";
    }
    return kTable.names[code];
}

uint8_t KeyCharacter(int32_t code, bool shifted)
{
    // A zero unshifted slot returns 0 whatever shifted says, so control keys never type.
    if (code < 0 || code >= static_cast<int32_t>(kKeyCodeCount) || kTable.characters[code][0] == 0) {
        return 0;
    }
    return kTable.characters[code][shifted ? 1 : 0];
}

int32_t KeyCodeForName(const char* word)
{
    if (word == nullptr) {
        return -1;
    }
    // A linear scan from code 0, so a name listed more than once resolves to the lowest code: "-"
    // gives 12, not 74, and "." gives 52, not 83. Null matches code 0.
    for (int32_t code = 0; code < static_cast<int32_t>(kKeyCodeCount); ++code) {
        if (StrEqual(kTable.names[code], word)) {
            return code;
        }
    }
    return -1;
}
