/*
 * Formats trace lines to standard error while a switch, off at start, is on; text beyond 255
 * characters is cut.
 */
#include "gameplay/core/PlayTrace.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool g_bTrace = false;
}  // namespace

bool IsPlayTraceOn() { return g_bTrace; }

void SetPlayTraceOn(bool bOn) { g_bTrace = bOn; }

void PlayTrace(const char* sFormat, ...) {
  if (!g_bTrace) return;
  char s[256];
  va_list a;
  va_start(a, sFormat);
  std::vsnprintf(s, sizeof(s), sFormat, a);
  va_end(a);
  std::fprintf(stderr, "PLAY %s\n", s);
}
