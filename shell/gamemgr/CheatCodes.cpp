/*
 * Collects typed characters and turns a finished code into a WM_COMMAND message for the main
 * window. Init() clears the object, takes the window and registers the built-in table; OnChar()
 * then grows one buffer and compares it with the entries. A match with a positive command also
 * sets the used flag unless the entry is marked as not cheating, and Save() and Load() carry that
 * flag through four bytes.
 */
#include "shell/gamemgr/CheatCodes.h"

#include <cstdio>
#include <cstring>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/gamemgr/CommandIds.h"

namespace {

struct BuiltIn {
  const char* sCode;
  int nCommand;
  DWORD dwFlags;
};

// In registration order.
constexpr BuiltIn kBuiltIns[CCheatCodes::kBuiltInCount] = {
    {"QVTITLE", kCmdToTitleCheat, CCheatCodes::kFlagNotCheating},
    {"BACKTOTITLE", kCmdToTitleCheat, CCheatCodes::kFlagNotCheating},
    {"QVFRAMERATE", kCmdFrameRate, CCheatCodes::kFlagNotCheating},
    {"QVCOMMAND4", kCmdDebugCommand4, CCheatCodes::kFlagNotCheating},
    {"QVBLIT0", kCmdBlitLevel0, CCheatCodes::kFlagNotCheating},
    {"QVBLIT1", kCmdBlitLevel1, CCheatCodes::kFlagNotCheating},
    {"QVBLIT2", kCmdBlitLevel2, CCheatCodes::kFlagNotCheating},
    {"QVBLIT3", kCmdBlitLevel3, CCheatCodes::kFlagNotCheating},
    {"QVBLIT4", kCmdBlitLevel4, CCheatCodes::kFlagNotCheating},
    {"QVDEBUGSWITCH", kCmdDebugSwitch, 0},
    {"QVTOGGLEC", kCmdDebugToggleC, 0},
    {"QVWINLEVEL", kCmdWinLevel, 0},
    {"QVLOSELEVEL", kCmdLoseLevel, 0},
    {"QVDEMOLISH", kCmdDemolishCheat, 0},
    {"QVNEXTLEVEL", kCmdNextCityLevel, 0},
    {"QVPREVLEVEL", kCmdPrevCityLevel, 0},
    {"QVMONEY", kCmdMoneyCheat, 0},
    {"QVSUPPLIES", kCmdSuppliesCheat, 0},
};

}  // namespace

void CCheatCodes::Reset() {
  m_hwnd = nullptr;
  ClearTyped();
  m_nEntries = 0;
  m_nLastKey = 0;
  m_bUsed = false;
}

void CCheatCodes::ClearTyped() {
  std::memset(m_sTyped, 0, sizeof m_sTyped);
  m_nTyped = 0;
}

void CCheatCodes::Init(HWND hwnd) {
  Reset();
  // Set after Reset(), which clears the handle.
  m_hwnd = hwnd;
  RegisterCodes();
}

void CCheatCodes::RegisterCodes() {
  for (const BuiltIn& b : kBuiltIns) AddCode(b.sCode, b.nCommand, b.dwFlags);
}

bool CCheatCodes::AddCode(const char* sCode, int nCommand, DWORD dwFlags) {
  if (m_nEntries >= kMaxEntries || !sCode) return false;
  const size_t n = std::strlen(sCode);
  if (n == 0 || n > static_cast<size_t>(kMaxCodeLength)) return false;
  Entry& e = m_Entries[m_nEntries++];
  std::memcpy(e.sCode, sCode, n + 1);
  e.nCommand = nCommand;
  e.dwFlags = dwFlags;
  return true;
}

int CCheatCodes::OnChar(int ch) {
  if (ch < '0' || ch > 'Z') {
    ClearTyped();
    return 0;
  }
  const DWORD now = GetTickCount();
  // Unsigned subtraction keeps the pause right when the tick count wraps. The count can reach 201
  // before the next character clears it, so the terminator lands on index 201, the last of the 202
  // bytes.
  if (now - m_nLastKey > kMaxPauseMs || m_nTyped > kMaxTyped) ClearTyped();
  m_nLastKey = now;
  m_sTyped[m_nTyped++] = static_cast<char>(ch);
  m_sTyped[m_nTyped] = 0;
  if (m_nTyped < 5) return m_nTyped;
  for (int i = 0; i < m_nEntries; ++i) {
    const Entry& e = m_Entries[i];
    // The whole buffer must equal the code, so a stray letter in front, as in XQVMONEY, prevents
    // the match until the buffer is cleared.
    if (std::strcmp(m_sTyped, e.sCode) != 0) continue;
    if (e.nCommand > 0) {
      PostMessage(m_hwnd, WM_COMMAND, static_cast<WPARAM>(e.nCommand), 0);
      if (!(e.dwFlags & kFlagNotCheating)) m_bUsed = true;
    }
    ClearTyped();
    return 1;
  }
  return m_nEntries;
}

BYTE* CCheatCodes::Save(BYTE* pBuffer, const BYTE* pEnd) const {
  if (!pBuffer || !pEnd || pEnd - pBuffer < static_cast<ptrdiff_t>(kSavedSize)) return nullptr;
  const uint32_t v = m_bUsed ? 1 : 0;
  // Lowest byte first: a set flag becomes 1, 0, 0, 0. Load() treats a nonzero result as set and
  // leaves the flag alone when fewer than four bytes remain.
  for (size_t i = 0; i < kSavedSize; ++i) pBuffer[i] = static_cast<BYTE>(v >> (8 * i));
  return pBuffer + kSavedSize;
}

const BYTE* CCheatCodes::Load(const BYTE* pBuffer, const BYTE* pEnd) {
  if (!pBuffer || !pEnd || pEnd - pBuffer < static_cast<ptrdiff_t>(kSavedSize)) return nullptr;
  uint32_t v = 0;
  for (size_t i = 0; i < kSavedSize; ++i) v |= static_cast<uint32_t>(pBuffer[i]) << (8 * i);
  m_bUsed = v != 0;
  return pBuffer + kSavedSize;
}
