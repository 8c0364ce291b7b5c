// The game's log file and the two ways game code writes diagnostics.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "zuv32/libs/Util/QorLog.h"

class CLogSystem : public CQorLogSink {
 public:
  static constexpr size_t kCopySize = 10240;

  CLogSystem() = default;
  ~CLogSystem() override;
  CLogSystem(const CLogSystem&) = delete;
  CLogSystem& operator=(const CLogSystem&) = delete;

  // False when already initialised. Without a path the log takes writes and drops them.
  bool Init(const char* sPath, bool bFlushAfterEachLine, bool bKeepCopy);
  // Formats and appends; false when not initialised. With no arguments after
  // the text the one-argument overload below is chosen and the text is
  // written as it is.
  bool Write(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  bool VWrite(const char* sFormat, va_list args);
  // The text exactly as given.
  void Write(const char* sText) override;
  bool WriteText(const char* sText);
  void Term();

  bool IsInitialized();
  bool IsOpen();
  // The last text written, when the copy buffer was asked for.
  std::string GetLastCopy();
  const std::string& GetFileName() const { return m_sFileName; }

 private:
  bool WriteLocked(const char* sText, size_t nLen);

  // The lock lives as long as the object, so a writer that is past the
  // initialised check can never meet a deleted lock.
  std::mutex m_Lock;
  bool m_bInitialized = false;
  FILE* m_pFile = nullptr;
  bool m_bFlush = false;
  bool m_bCopy = false;
  std::string m_sFileName;
  std::string m_sCopy;
};

// The game's one log object.
CLogSystem& GetLogSystem();

// Program-wide switch: true only when [Internal] EnableLogging is set.
void SetLogEnabled(bool bEnabled);
bool IsLogEnabled();

// Deletes the log file, opens it again with flushing after every line and
// writes the two opening lines. Sets the log-enabled flag on success.
bool StartGameLog(const std::string& sLogPath, const std::string& sExePath);
// The log path: data folder, the executable's base name and ".log".
std::string MakeGameLogPath(const std::string& sDataFolder, const std::string& sExePath);

// Nothing while logging is off; otherwise formats into at most 512
// characters and writes that text unchanged.
void LogPrintf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
void LogVPrintf(const char* sFormat, va_list args);
// The debugger channel, always.
void DebugPrintf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
