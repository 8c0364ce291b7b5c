/*
 * Formats log lines into a fixed buffer, cutting them at 511 characters, and passes them to a
 * sink. The debugger channel uses the installed sink, or standard error when there is none.
 */
#include "zuv32/libs/Util/QorLog.h"

#include <cstdio>

namespace {
CQorLogSink* g_debugSink = nullptr;
}

void CQorLogSink::VPrintf(const char* sFormat, va_list args) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, sFormat, args);
  Write(buf);
}

void CQorLogSink::Printf(const char* sFormat, ...) {
  va_list args;
  va_start(args, sFormat);
  VPrintf(sFormat, args);
  va_end(args);
}

void QorDebugVPrintf(const char* sFormat, va_list args) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, sFormat, args);
  if (g_debugSink) {
    g_debugSink->Write(buf);
  } else {
    std::fputs(buf, stderr);
    // Flushed per call so that the line is out before the program goes on.
    std::fflush(stderr);
  }
}

void QorDebugPrintf(const char* sFormat, ...) {
  va_list args;
  va_start(args, sFormat);
  QorDebugVPrintf(sFormat, args);
  va_end(args);
}

void QorSetDebugSink(CQorLogSink* pSink) { g_debugSink = pSink; }
