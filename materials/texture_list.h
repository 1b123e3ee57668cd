#pragma once
// The texture list's line forms, shared by the reader and its tests.
#include <cstdint>

// Splits a "<number>name" line; false (outputs untouched) without a closing '>' or a name.
// name gets at most 31 characters and a terminator (room for 32).
bool ParseTextureListLine(const char* line, char* name, uint16_t* number);
