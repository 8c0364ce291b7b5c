// Where framework objects send their log lines. The game's log file
// implements CQorLogSink; objects hold an optional pointer to one.
#pragma once

#include <cstdarg>

class CQorLogSink {
 public:
  virtual ~CQorLogSink() = default;
  // One already formatted line (at most 511 characters).
  virtual void Write(const char* sText) = 0;
  // Formats into at most 512 characters and writes the result.
  void Printf(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  void VPrintf(const char* sFormat, va_list args);
};

// The debugger channel: always on, standard error, lines of at most 512 characters.
void QorDebugPrintf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
void QorDebugVPrintf(const char* sFormat, va_list args);
// Tests capture the debugger channel by installing a sink (null restores stderr).
void QorSetDebugSink(CQorLogSink* pSink);
