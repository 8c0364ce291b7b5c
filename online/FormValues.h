// Values of the game's form bodies: the program's own escape (a backslash and
// three octal digits, for "&", "=", "[", "]" and bytes from 127 up; a
// backslash doubled) and the lookup of one key's value in a reply.
#pragma once

// Both write a terminated text into pDst (emptied first) and answer false,
// with what fitted, when the result and its terminator do not fit in nSize bytes.
bool EscapeFormValue(const char* sSrc, char* pDst, int nSize);
bool UnescapeFormValue(const char* sSrc, char* pDst, int nSize);
// Finds the first "key=" anywhere in sText (also inside a longer key) and
// unescapes the value after it, up to "&", the end or a byte outside 32..127.
bool GetFormValue(const char* sText, const char* sKey, char* pOut, int nSize);
