// The text layer's UTF-8 to UTF-32 helper.
#pragma once

#include <cstddef>

#include "zuv32/libs/Util/QorUtf.h"

// A new zero-terminated UTF-32 copy (delete[] it) and its length including the
// terminator; null for null input or any conversion problem (strict).
UTF32* Utf8ToUtf32Alloc(const char* sUtf8, size_t* pLength);
