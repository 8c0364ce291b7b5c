// The one record of program-wide values that every subsystem shares.
#pragma once

#include "platform/core/winapi.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

class CDirSurf;

struct AppGlobals {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  int screenHeight = 0;
  int textLineHeight = 0;
  int captionHeight = 0;
  int screenWidth = 0;
  int dialogFrameWidth = 0;
  CQorInfo startupInfo;
  int dialogFrameHeight = 0;
  int menuHeight = 0;
  bool noWindowMenu = false;
  CDirSurf* copySurfaces[3] = {nullptr, nullptr, nullptr};
};

extern AppGlobals g_AppGlobals;
// The desktop font's average character width.
extern int g_nAvgCharWidth;
// The first sub-folder of the data folder (at most 254 characters kept).
extern char g_sDataPathSubName[255];
