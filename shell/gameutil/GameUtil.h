// Small helpers shared by the screens and the gameplay: interpolation,
// countdowns, percent scaling, rectangles, GUIDs, e-mail check, files,
// folders, web links and the data folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

// ---- Interpolation and timing ----

// a at or before t0, b at or after t1, linear in between (integer, truncating).
int LerpClamped(int t0, int t1, int a, int b, int t);
uint32_t LerpClampedUInt(uint32_t t0, uint32_t t1, uint32_t a, uint32_t b, uint32_t t);
int64_t LerpClampedInt64(int64_t t0, int64_t t1, int64_t a, int64_t b, int64_t t);
float LerpClampedFloat(float t0, float t1, float a, float b, float t);

// This frame's game-clock delta in milliseconds, set by the game manager every frame.
void SetFrameDelta(DWORD nMs);
DWORD GetFrameDelta();

// Counts remaining down by this frame's delta. When the delta reaches it,
// remaining becomes reload and the result is true.
bool TickCountdown(int& nRemaining, int nReload);
bool TickCountdown(DWORD& nRemaining, DWORD nReload);
// The same with an explicit frame delta.
bool TickCountdownBy(DWORD& nRemaining, DWORD nReload, DWORD nDelta);

// Map clicks are ignored until the tick count reaches this deadline.
void IgnoreMapClicksFor(DWORD nMs);
DWORD GetMapClickBlockDeadline();
bool AreMapClicksBlocked();
// No deadline (a loaded one belongs to another run's tick count).
void ClearMapClickBlock();

// value x percent / 100, truncated, then with step > 0 rounded down to a
// multiple of step; value itself when percent is 100.
int ScalePercent(int nValue, int nPercent, int nStep);

void MakeRectFromCenter(RECT& rect, int x, int y, int nHalfWidth, int nHalfHeight);
// Inside with every edge included.
bool PointInRect(int x, int y, const RECT& rect);

// ---- Running-game values shared by the shell and the gameplay ----

// 0 career, 1 casual.
void SetGameMode(int nMode);
int GetGameMode();
// Milliseconds of the game clock (the game manager moves it each frame).
DWORD GetGameTime();
void SetGameTime(DWORD nMs);

// ---- GUIDs and texts ----

bool CreateGuid(GUID& guid);
// "%X-%X-%X-%X-%X-%X-%X-%X-%X-%X-%X" of the first three fields and the eight
// last bytes, in braces unless bNoBraces.
std::string FormatGuid(const GUID& guid, bool bNoBraces);
bool MakeGuidString(std::string& sOut, bool bNoBraces);
bool MakeGuidString(char* sOut, size_t nSize, bool bNoBraces);

// Longer than 5 characters, holds "@" and ".", no comma and no blank.
bool IsValidEmailAddress(const char* sText);

// The clipboard's text, at most nSize - 1 characters and the terminator;
// false without buffer, with nSize <= 0, or when the clipboard holds no text.
bool GetClipboardText(char* sOut, int nSize);

// ---- Files and folders ----

bool FileExists(const char* sPath);

// Folder ids understood by GetSpecialFolderPath.
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
// The folder without trailing separator; created when asked.
bool GetSpecialFolderPath(std::string& sOut, int nFolderId, bool bCreate);

// The data folder: common application data, then the sub-folder name, then
// "Tessarine", each created; the program folder when that fails. Always
// ends with a separator.
std::string ComputeDataFolder(const std::string& sSubName, const std::string& sProgramFolder);
// A sub-folder name that could leave the data folder falls back to "Quorvane".
std::string SanitizeDataSubName(const std::string& sSubName);

// The program-wide data folder (with trailing separator) and the settings
// file in it.
void SetDataFolder(const std::string& sFolder);
const std::string& GetDataFolder();
std::string GetSettingsPath();

// Opens a web link or folder in the system's browser or file manager.
bool LaunchUrl(const char* sUrl);
