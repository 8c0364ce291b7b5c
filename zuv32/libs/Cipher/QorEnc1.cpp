/*
 * Converts bytes to lower-case letters and back with one key shared by the whole process.
 * Encryption maps each byte through the inverse of tableB, XORs it with the previous mapped byte,
 * maps the result through the inverse of tableA and writes two letters; decryption undoes this
 * with the tables themselves. The XOR of the plain bytes travels as a last byte and is compared on
 * the way back. Text must be read with the key it was written with, so QorEnc1SetKey comes before
 * the calls that depend on it.
 */
#include "zuv32/libs/Cipher/QorEnc1.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The key with both inverse tables, so that encryption needs no search per byte: if tableA[7] is
// 42, inverseA[42] is 7.
struct ActiveKey {
  QorEnc1Key key;
  uint8_t inverseA[256];
  uint8_t inverseB[256];
};

ActiveKey MakeActive(const QorEnc1Key& key) {
  ActiveKey a;
  a.key = key;
  for (int i = 0; i < 256; ++i) {
    a.inverseA[i] = static_cast<uint8_t>(CipherTableIndexOf(key.tableA, uint8_t(i)));
    a.inverseB[i] = static_cast<uint8_t>(CipherTableIndexOf(key.tableB, uint8_t(i)));
  }
  return a;
}

ActiveKey& Active() {
  // Built on first use. References from QorEnc1GetKey point into this object, so a later
  // QorEnc1SetKey changes what they show.
  static ActiveKey active = MakeActive(QorEnc1DefaultKey());
  return active;
}

bool IsPermutation(const uint8_t* t) {
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    // 256 entries without a repeat must cover every byte value, which is what makes the table
    // invertible.
    if (seen[t[i]]) return false;
    seen[t[i]] = true;
  }
  return true;
}

bool IsAlphabet(const char* s) {
  if (strnlen(s, 17) != 16) return false;
  bool seen[26] = {};
  for (int i = 0; i < 16; ++i) {
    if (s[i] < 'a' || s[i] > 'z' || seen[s[i] - 'a']) return false;
    seen[s[i] - 'a'] = true;
  }
  return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

const char kRequestPrefix[] = "action=decrypt&";
constexpr int kRequestPrefixLen = 15;

}  // namespace

const QorEnc1Key& QorEnc1GetKey() { return Active().key; }

bool QorEnc1KeyIsValid(const QorEnc1Key& key) {
  return IsPermutation(key.tableA) && IsPermutation(key.tableB) && IsAlphabet(key.alphaH) && IsAlphabet(key.alphaL);
}

bool QorEnc1SetKey(const QorEnc1Key* pKey) {
  const QorEnc1Key& key = pKey ? *pKey : QorEnc1DefaultKey();
  if (!QorEnc1KeyIsValid(key)) return false;
  // MakeActive finishes its own copy before the assignment, so pKey may point at the key in use.
  Active() = MakeActive(key);
  return true;
}

int CipherTableIndexOf(const uint8_t* pTable, uint8_t nByte) {
  if (!pTable) return 0;
  for (int i = 0; i < 256; ++i)
    if (pTable[i] == nByte) return i;
  return 0;
}

// Plain letter pairs without chaining or check byte: 0x3A gives alphaH[3] and alphaL[10]. pOut
// needs 2 x nCount + 1 characters.
void QorEnc1BytesToLetters(const uint8_t* pBytes, int nCount, char* pOut) {
  const QorEnc1Key& k = Active().key;
  for (int i = 0; i < nCount; ++i) {
    *pOut++ = k.alphaH[pBytes[i] >> 4];
    *pOut++ = k.alphaL[pBytes[i] & 15];
  }
  *pOut = 0;
}

int QorEnc1LetterToNibble(const char* sAlphabet, char c) {
  for (int i = 0; i < 16; ++i)
    if (sAlphabet[i] == c) return i;
  return 32;
}

bool QorEnc1EncryptBuffer(const void* pData, int nLen, char* pOut, int nOutSize, int nKey) {
  if (!pData || !pOut || nLen <= 0 || nKey != 0) return false;
  if (int64_t(nOutSize) < 2 * int64_t(nLen) + 4) return false;
  const ActiveKey& a = Active();
  const auto* d = static_cast<const uint8_t*>(pData);
  uint8_t check = 0;
  for (int i = 0; i < nLen; ++i) check ^= d[i];
  uint8_t prev = a.key.start;
  char* p = pOut;
  // The extra round at i == nLen enciphers the check byte.
  for (int i = 0; i <= nLen; ++i) {
    uint8_t e = a.inverseB[i < nLen ? d[i] : check];
    uint8_t out = a.inverseA[uint8_t(prev ^ e)];
    prev = e;
    *p++ = a.key.alphaH[out >> 4];
    *p++ = a.key.alphaL[out & 15];
  }
  *p = 0;
  return true;
}

bool QorEnc1EncryptText(const char* sText, char* pOut, int nOutSize, int nKey) {
  if (!sText) return false;
  size_t n = std::strlen(sText);
  if (n > size_t(INT32_MAX / 2 - 4)) return false;
  return QorEnc1EncryptBuffer(sText, int(n), pOut, nOutSize, nKey);
}

bool QorEnc1DecryptBuffer(const char* sText, void* pOut, int nOutSize, int* pnLen, int nKey) {
  if (!sText || !pOut || !pnLen || nKey != 0) return false;
  size_t nLetters = std::strlen(sText);
  while (nLetters > 0 && (sText[nLetters - 1] < 'a' || sText[nLetters - 1] > 'z')) --nLetters;
  size_t nBytes = nLetters / 2;
  if (nBytes == 0) return false;
  if (nBytes - 1 > size_t(nOutSize < 0 ? 0 : nOutSize)) return false;
  const ActiveKey& a = Active();
  auto* out = static_cast<uint8_t*>(pOut);
  uint8_t s = 0, check = 0;
  for (size_t i = 0; i < nBytes; ++i) {
    // A letter missing from its alphabet counts as 32 and does not stop the loop; the mask keeps
    // the table index within 0 to 255.
    int x = (QorEnc1LetterToNibble(a.key.alphaH, sText[2 * i]) * 16 +
             QorEnc1LetterToNibble(a.key.alphaL, sText[2 * i + 1])) &
            0xFF;
    // The earlier mapped bytes cancel out, so s is start XOR the current mapped byte; XOR with
    // start leaves the index into tableB.
    s ^= a.key.tableA[x];
    uint8_t p = a.key.tableB[uint8_t(s ^ a.key.start)];
    if (i + 1 < nBytes) {
      out[i] = p;
      check ^= p;
    } else if (p != check) {
      // By now pOut already holds the deciphered bytes, while pnLen is untouched.
      return false;
    }
  }
  *pnLen = int(nBytes - 1);
  return true;
}

bool QorEnc1DecryptText(const char* sText, char* pOut, int nOutSize, int nKey) {
  if (!pOut || nOutSize < 1) return false;
  int nLen = 0;
  if (!QorEnc1DecryptBuffer(sText, pOut, nOutSize - 1, &nLen, nKey)) return false;
  pOut[nLen] = 0;
  return true;
}

bool QorEnc1BuildRequest(const char* sText, char* pBuf, int nBufSize, int nKey) {
  if (!sText || !pBuf || nBufSize <= 0 || nKey != 0) return false;
  int nPrefix = std::snprintf(pBuf, size_t(nBufSize), "action=decrypt&type=qorenc1&key=%i&data=", nKey);
  if (nPrefix < 0 || nPrefix >= nBufSize) return false;
  int64_t nRoom = int64_t(nBufSize) - nPrefix;
  // With key 0 the prefix takes 39 characters, so "abc" needs a buffer of 39 + 10 = 49.
  if (nRoom < 2 * int64_t(std::strlen(sText)) + 4) return false;
  return QorEnc1EncryptText(sText, pBuf + nPrefix, int(nRoom), nKey);
}

bool QorEnc1DecryptReply(const char* sReply, char* pOut, int nOutSize, int nKey) {
  if (!sReply || !pOut || nOutSize < 1) return false;
  size_t nLen = std::strlen(sReply);
  if (nLen > size_t(kRequestPrefixLen)) {
    bool bPrefix = true;
    for (int i = 0; i < kRequestPrefixLen && bPrefix; ++i) bPrefix = Lower(sReply[i]) == kRequestPrefix[i];
    // The enciphered letters contain no '=', so the last one stands right before the data; the
    // index test rules out the prefix's own '=' at 6.
    const char* pEq = std::strrchr(sReply, '=');
    if (bPrefix && pEq && pEq - sReply >= kRequestPrefixLen) {
      // Decipher into a scratch copy so a failure still leaves the reply in pOut.
      std::unique_ptr<char[]> tmp(new char[size_t(nOutSize)]);
      if (QorEnc1DecryptText(pEq + 1, tmp.get(), nOutSize, nKey)) {
        std::memcpy(pOut, tmp.get(), std::strlen(tmp.get()) + 1);
        return true;
      }
    }
  }
  size_t n = nLen < size_t(nOutSize - 1) ? nLen : size_t(nOutSize - 1);
  // memmove allows the reply and pOut to be the same buffer.
  std::memmove(pOut, sReply, n);
  pOut[n] = 0;
  return false;
}
