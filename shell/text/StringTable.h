// The executable's string table: numbered texts in the "STRINGS" resource
// of type "STRTABLE", one "id=text" line each ("\n" and "\\" escapes).
#pragma once

#include "platform/core/wintypes.h"

// Copies the text of the id (cut to nSize - 1 characters, always
// terminated) and returns its length; 0 for a missing id or table.
int LoadString(HINSTANCE hInstance, UINT nId, char* sOut, int nSize);
