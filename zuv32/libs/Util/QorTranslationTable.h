// A 65,536-entry character translation table read from a text file of lines
// "0xAAAA,0xBBBB" (entry AAAA becomes BBBB).
#pragma once

#include <cstddef>
#include <cstdint>

class CRezFileSource;

class CTranslationTable {
 public:
  CTranslationTable() { SetIdentity(); }
  void SetIdentity();
  // Reads the whole file through the archive file source and parses it;
  // false when the source or name is missing, the read fails or the file is
  // empty. (Defined with the archive library.)
  bool Load(CRezFileSource* pRez, const char* sFileName);
  // Parses a file's bytes: blanks and tabs are skipped anywhere, CR or LF
  // starts a line, letters fold to lower case, and characters are collected
  // only where they fit "0x" + 4 hex digits + "," + "0x" + 4 hex digits; the
  // 13th applies the pair and the rest of the line is ignored. False for an
  // empty buffer.
  bool LoadFromBuffer(const char* pData, size_t nSize);
  uint16_t Translate(uint32_t c) const { return m_anTable[c & 0xFFFF]; }
  void Set(uint16_t nFrom, uint16_t nTo) { m_anTable[nFrom] = nTo; }
  // Four hexadecimal characters (digits or lower-case letters).
  static uint16_t ParseHex4(const char* s);

 private:
  uint16_t m_anTable[65536];
};
