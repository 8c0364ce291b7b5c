// The hidden debug commands typed during play: a code of capital letters and
// digits typed without long pauses posts its command to the main window.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

class CCheatCodes {
 public:
  static constexpr int kMaxEntries = 32;
  static constexpr int kMaxCodeLength = 31;
  // More typed characters than this start the buffer again.
  static constexpr int kMaxTyped = 200;
  static constexpr DWORD kMaxPauseMs = 1500;
  // Entry flag: using the code does not count as cheating.
  static constexpr DWORD kFlagNotCheating = 0x1;
  static constexpr int kBuiltInCount = 18;
  static constexpr size_t kSavedSize = 4;

  struct Entry {
    char sCode[kMaxCodeLength + 1] = {};
    int nCommand = 0;
    DWORD dwFlags = 0;
  };

  void Init(HWND hwnd);
  void Reset();
  void RegisterCodes();
  // Appended while fewer than 32 entries exist; codes longer than 31
  // characters or empty are refused.
  bool AddCode(const char* sCode, int nCommand, DWORD dwFlags);
  // 0 after a reset by a character outside "0".."Z", the typed count below
  // 5 characters, the entry count when nothing matches, 1 on a match.
  int OnChar(int ch);

  // The used flag as one little-endian 32-bit value; null when it does not fit.
  BYTE* Save(BYTE* pBuffer, const BYTE* pEnd) const;
  const BYTE* Load(const BYTE* pBuffer, const BYTE* pEnd);

  bool IsUsed() const { return m_bUsed; }
  void SetUsed(bool b) { m_bUsed = b; }
  int GetEntryCount() const { return m_nEntries; }
  const Entry& GetEntry(int n) const { return m_Entries[n]; }
  int GetTypedCount() const { return m_nTyped; }
  const char* GetTyped() const { return m_sTyped; }

 private:
  void ClearTyped();

  HWND m_hwnd = nullptr;
  Entry m_Entries[kMaxEntries];
  // Room for every character the reset rule lets in, and the terminator.
  char m_sTyped[kMaxTyped + 2] = {};
  DWORD m_nLastKey = 0;
  int m_nTyped = 0;
  int m_nEntries = 0;
  bool m_bUsed = false;
};
