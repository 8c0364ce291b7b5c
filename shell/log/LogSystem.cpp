/*
 * Writes the game's log file through one shared CLogSystem and offers printf-style helpers on top
 * of it. Init opens the file, the write methods format their text and pass it to WriteLocked, and
 * Term closes the file so that Init may be called again. One mutex guards the object's state and
 * has to be held around WriteLocked. A separate atomic switch decides whether LogPrintf and
 * LogVPrintf write at all; StartGameLog turns it on once Init has succeeded.
 */
#include "shell/log/LogSystem.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {
std::atomic<bool> g_bLogEnabled{false};
}

CLogSystem::~CLogSystem() { Term(); }

bool CLogSystem::Init(const char* sPath, bool bFlushAfterEachLine, bool bKeepCopy) {
  std::lock_guard<std::mutex> guard(m_Lock);
  // A second Init changes nothing; Term has to come first.
  if (m_bInitialized) return false;
  m_sFileName.clear();
  // The whole path is kept: a cut one would name another file.
  if (sPath) m_sFileName = sPath;
  m_bFlush = bFlushAfterEachLine;
  m_bCopy = bKeepCopy;
  m_sCopy.clear();
  if (m_bCopy) m_sCopy.reserve(kCopySize);
  // A failed open still counts as initialised: later writes then answer false, and IsOpen tells
  // the difference.
  m_pFile = m_sFileName.empty() ? nullptr : std::fopen(m_sFileName.c_str(), "a+");
  m_bInitialized = true;
  return true;
}

bool CLogSystem::WriteLocked(const char* sText, size_t nLen) {
  if (!m_bInitialized) return false;
  bool bWritten = false;
  if (m_pFile) {
    bWritten = std::fwrite(sText, 1, nLen, m_pFile) == nLen;
    if (m_bFlush) {
      // Closed and reopened so that every line is on disk even if the program dies.
      std::fflush(m_pFile);
      std::fclose(m_pFile);
      // If the reopen fails, m_pFile stays null and later texts no longer reach the file.
      m_pFile = std::fopen(m_sFileName.c_str(), "a+");
      if (m_pFile) std::fseek(m_pFile, 0, SEEK_END);
    }
  }
  // The copy holds only the latest text, cut to 10239 characters when it is 10240 or longer.
  if (m_bCopy) m_sCopy.assign(sText, nLen < kCopySize ? nLen : kCopySize - 1);
  return bWritten;
}

bool CLogSystem::VWrite(const char* sFormat, va_list args) {
  if (!sFormat) return false;
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the real pass keeps args.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, sFormat, copy);
  va_end(copy);
  if (n < 0) return false;
  // vsnprintf's count leaves out the terminating zero, which needs the extra byte.
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), sFormat, args);
  std::lock_guard<std::mutex> guard(m_Lock);
  return WriteLocked(buf.data(), static_cast<size_t>(n));
}

bool CLogSystem::Write(const char* sFormat, ...) {
  va_list args;
  va_start(args, sFormat);
  bool b = VWrite(sFormat, args);
  va_end(args);
  return b;
}

bool CLogSystem::WriteText(const char* sText) {
  if (!sText) return false;
  std::lock_guard<std::mutex> guard(m_Lock);
  return WriteLocked(sText, std::strlen(sText));
}

void CLogSystem::Write(const char* sText) { WriteText(sText); }

void CLogSystem::Term() {
  std::lock_guard<std::mutex> guard(m_Lock);
  // Makes a repeated Term harmless, such as the destructor's after an explicit one.
  if (!m_bInitialized) return;
  m_bInitialized = false;
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_sCopy.clear();
  m_sCopy.shrink_to_fit();
  m_bCopy = false;
}

bool CLogSystem::IsInitialized() {
  std::lock_guard<std::mutex> guard(m_Lock);
  return m_bInitialized;
}

bool CLogSystem::IsOpen() {
  std::lock_guard<std::mutex> guard(m_Lock);
  return m_pFile != nullptr;
}

std::string CLogSystem::GetLastCopy() {
  std::lock_guard<std::mutex> guard(m_Lock);
  return m_sCopy;
}

CLogSystem& GetLogSystem() {
  // Never destroyed: static destructors of other objects may still log, and
  // the game closes the log itself as the last step of its shut-down.
  static CLogSystem* s_pLog = new CLogSystem;
  return *s_pLog;
}

void SetLogEnabled(bool bEnabled) { g_bLogEnabled = bEnabled; }
bool IsLogEnabled() { return g_bLogEnabled; }

std::string MakeGameLogPath(const std::string& sDataFolder, const std::string& sExePath) {
  size_t slash = sExePath.find_last_of("/\\");
  std::string base = slash == std::string::npos ? sExePath : sExePath.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // A dot in first place doesn't start an extension, so ".game" stays whole, while
  // "C:\Games\Play.exe" gives "Play.log". The data folder has to bring its own trailing separator.
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  if (base.empty()) base = "Tessarine";
  return sDataFolder + base + ".log";
}

bool StartGameLog(const std::string& sLogPath, const std::string& sExePath) {
  // Init opens for appending, so the old file must go first or the new log would continue it.
  std::remove(sLogPath.c_str());
  CLogSystem& log = GetLogSystem();
  if (!log.Init(sLogPath.c_str(), true, false)) return false;
  SetLogEnabled(true);
  log.WriteText("Logging intitialized (with flushing)\n");
  log.Write("Application %s started\n", sExePath.c_str());
  return true;
}

void LogVPrintf(const char* sFormat, va_list args) {
  if (!g_bLogEnabled || !sFormat) return;
  char buf[512];
  // Longer texts are cut to 511 characters plus the terminating zero.
  std::vsnprintf(buf, sizeof buf, sFormat, args);
  GetLogSystem().WriteText(buf);
}

void LogPrintf(const char* sFormat, ...) {
  va_list args;
  va_start(args, sFormat);
  LogVPrintf(sFormat, args);
  va_end(args);
}

void DebugPrintf(const char* sFormat, ...) {
  va_list args;
  va_start(args, sFormat);
  QorDebugVPrintf(sFormat, args);
  va_end(args);
}
