// "simpbin": a chained byte cipher over the text cipher's two substitution
// tables, for services that take raw enciphered bytes after a text header.
// Only key 0 exists.
#pragma once

#include <cstdint>

// Enciphers len + 1 bytes of sText (its terminator included) into pOut.
bool SimpbinEncryptBuffer(const char* sText, uint8_t* pOut, int nLen, int nKey);
// "action=decrypt&type=simpbin&key=%i&data=" and the enciphered bytes of
// sText (len + 1 with the terminator) into pBuf, which holds nBufSize bytes
// (the server post gives len + 64). Answers the header length + len, 0 on a refusal.
int SimpbinBuildRequest(const char* sText, char* pBuf, int nLen, int nKey, int nBufSize);
bool SimpbinDecryptBuffer(const uint8_t* pData, char* pOut, int nLen, int nKey);
// A reply of nLen bytes that starts "action=decrypt&" (any case) is deciphered
// from after its fourth "=" (within its first 64 characters) into pOut, at most
// nOutSize bytes; anything else is copied as it is (at most nOutSize bytes)
// and the answer is false.
bool SimpbinDecryptReply(const char* sReply, char* pOut, int nLen, int nKey, int nOutSize);
