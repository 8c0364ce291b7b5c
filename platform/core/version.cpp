/*
 * Fills in a fixed Windows version record.
 */
#include "platform/core/version.h"

#include <cstring>

BOOL GetVersionExA(OSVERSIONINFOA* pInfo) {
  // The caller must set the size field before the call.
  if (!pInfo || pInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  pInfo->dwMajorVersion = 5;
  pInfo->dwMinorVersion = 1;
  pInfo->dwBuildNumber = 2600;
  pInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(pInfo->szCSDVersion, 0, sizeof pInfo->szCSDVersion);
  return TRUE;
}
