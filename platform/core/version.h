// The system version the game is told, in the shape of the Windows call.
#pragma once

#include "platform/core/wintypes.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // sizeof(OSVERSIONINFOA)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// Always one fixed version, NT 5.1 (build 2600): the game's version limits
// then act the same on every machine. False for a null or wrongly sized record.
BOOL GetVersionExA(OSVERSIONINFOA* pInfo);
