// "qorenc1": the game's reversible text cipher. A byte buffer becomes a text
// of lower-case letters (a chained substitution with a check byte) and back.
// It keeps text files and requests in one alphabet; it is not a protection.
#pragma once

#include <cstdint>

struct QorEnc1Key {
  uint8_t tableA[256];  // permutation for the chaining step
  uint8_t tableB[256];  // permutation for the plain bytes
  char alphaH[17];      // 16 distinct letters for the high nibble
  char alphaL[17];      // 16 distinct letters for the low nibble
  uint8_t start;        // seeds the chaining
};

const QorEnc1Key& QorEnc1DefaultKey();
// Replaces the key in use (null restores the default). False, and nothing
// changes, for a key whose tables are not permutations or whose alphabets
// are not 16 distinct lower-case letters.
bool QorEnc1SetKey(const QorEnc1Key* pKey);
const QorEnc1Key& QorEnc1GetKey();
bool QorEnc1KeyIsValid(const QorEnc1Key& key);

// Only key index 0 exists; every other index is refused.
// Writes 2 x (nLen + 1) letters and a zero; needs nOutSize >= 2 x nLen + 4.
bool QorEnc1EncryptBuffer(const void* pData, int nLen, char* pOut, int nOutSize, int nKey);
bool QorEnc1EncryptText(const char* sText, char* pOut, int nOutSize, int nKey);
// Trailing characters other than "a" to "z" are ignored. Fails for a wrong
// check byte or an output too small (the text form also needs the zero).
bool QorEnc1DecryptBuffer(const char* sText, void* pOut, int nOutSize, int* pnLen, int nKey);
bool QorEnc1DecryptText(const char* sText, char* pOut, int nOutSize, int nKey);
// "action=decrypt&type=qorenc1&key=%i&data=" and the enciphered text.
bool QorEnc1BuildRequest(const char* sText, char* pBuf, int nBufSize, int nKey);
// Deciphers the data of an "action=decrypt&..." reply into pOut (true);
// otherwise copies the reply, cut to fit, and returns false.
bool QorEnc1DecryptReply(const char* sReply, char* pOut, int nOutSize, int nKey);

// First position of the byte in a 256-byte table; 0 when absent.
int CipherTableIndexOf(const uint8_t* pTable, uint8_t nByte);
void QorEnc1BytesToLetters(const uint8_t* pBytes, int nCount, char* pOut);
// Position of the letter in the alphabet, 32 when it is not there.
int QorEnc1LetterToNibble(const char* sAlphabet, char c);
