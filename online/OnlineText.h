// Small text helpers of the online services.
#pragma once

#include <cstddef>

#include "zuv32/libs/Util/QorStrings.h"
// The first n characters of sText equal those of sPrefix, case-insensitively
// (a shorter text never matches a longer prefix).
bool StartsNoCase(const char* sText, const char* sPrefix, size_t n);
// A copy fit for a log line: at most nMax characters, control and non-ASCII
// bytes shown as "?"; with bHideValues every form value is written as "*".
void MakeLogSafe(const char* sText, size_t nLen, bool bHideValues, char* pOut, size_t nOutSize, size_t nMax);
