// Name rules shared by the archive reader and its file source.
#pragma once

#include <cstddef>

// ASCII case-insensitive equality of two zero-terminated names.
bool RezNameEqual(const char* a, const char* b);
char RezUpper(char c);
