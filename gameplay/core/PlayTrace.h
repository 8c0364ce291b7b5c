// The headless trace (TESSARINE_PLAY_TRACE=1): one line to standard error.
// The play state switches it on.
#pragma once

void PlayTrace(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
bool IsPlayTraceOn();
void SetPlayTraceOn(bool bOn);
