/*
 * Enciphers and deciphers bytes that are each chained to the one before, and handles the text
 * header in front of them. Both directions build their tables from the text cipher's key on each
 * call and keep no state between calls, so a message must be processed whole from its first byte.
 */
#include "online/Simpbin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zuv32/libs/Cipher/QorEnc1.h"

namespace {

struct Tables {
  const uint8_t* first;
  const uint8_t* second;
  uint8_t inverseFirst[256];
  uint8_t inverseSecond[256];
};

Tables MakeTables() {
  const QorEnc1Key& k = QorEnc1GetKey();
  Tables t{k.tableA, k.tableB, {}, {}};
  for (int i = 0; i < 256; ++i) {
    t.inverseFirst[i] = uint8_t(CipherTableIndexOf(k.tableA, uint8_t(i)));
    t.inverseSecond[i] = uint8_t(CipherTableIndexOf(k.tableB, uint8_t(i)));
  }
  return t;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool SimpbinEncryptBuffer(const char* sText, uint8_t* pOut, int nLen, int nKey) {
  if (!sText || !pOut || nLen < 1 || nKey != 0) return false;
  Tables t = MakeTables();
  uint8_t c = 0;
  for (int i = 0; i <= nLen; ++i) {
    uint8_t v = uint8_t(255 - t.inverseSecond[uint8_t(sText[i])]);
    // v chains into the next byte: with v 0x12 and then 0x34, the second output is
    // inverseFirst[0x26]. Decryption looks up 0x26 and xors it with 0x12 to get 0x34 back.
    pOut[i] = t.inverseFirst[uint8_t(v ^ c)];
    c = v;
  }
  return true;
}

int SimpbinBuildRequest(const char* sText, char* pBuf, int nLen, int nKey, int nBufSize) {
  if (!sText || !pBuf || nLen < 1 || nKey != 0 || nBufSize <= 0) return 0;
  int nHeader = std::snprintf(pBuf, size_t(nBufSize), "action=decrypt&type=simpbin&key=%i&data=", nKey);
  // snprintf answers the full header length even when it had to cut it, so this also catches a
  // buffer too short for the header. With 39 header characters, 10 characters of text need 50
  // bytes.
  if (nHeader < 0 || int64_t(nHeader) + nLen + 1 > nBufSize) return 0;
  if (!SimpbinEncryptBuffer(sText, reinterpret_cast<uint8_t*>(pBuf + nHeader), nLen, nKey)) return 0;
  return nHeader + nLen;
}

bool SimpbinDecryptBuffer(const uint8_t* pData, char* pOut, int nLen, int nKey) {
  if (!pData || !pOut || nLen < 1 || nKey != 0) return false;
  Tables t = MakeTables();
  uint8_t c = 0;
  for (int i = 0; i < nLen; ++i) {
    c = uint8_t(c ^ t.first[pData[i]]);
    pOut[i] = char(t.second[255 - c]);
  }
  return true;
}

bool SimpbinDecryptReply(const char* sReply, char* pOut, int nLen, int nKey, int nOutSize) {
  if (!sReply || !pOut || nLen < 0 || nOutSize <= 0) return false;
  static const char kPrefix[] = "action=decrypt&";
  bool bPrefix = nLen >= 16;
  for (int i = 0; bPrefix && i < 15; ++i) bPrefix = Lower(sReply[i]) == kPrefix[i];
  if (!bPrefix) {
    std::memcpy(pOut, sReply, size_t(std::min(nLen, nOutSize)));
    return false;
  }
  int nEquals = 0;
  int nPos = -1;
  for (int i = 0; i < std::min(nLen, 64); ++i)
    if (sReply[i] == '=' && ++nEquals == 4) {
      nPos = i;
      break;
    }
  if (nPos < 0) return false;
  // Cutting the end leaves the rest readable, as a byte depends only on those before it, but the
  // output may then lack a terminator.
  int nData = std::min(nLen - nPos - 1, nOutSize);
  if (nData < 1) return false;
  return SimpbinDecryptBuffer(reinterpret_cast<const uint8_t*>(sReply + nPos + 1), pOut, nData, nKey);
}
