// Helpers the screens share: loose replacement pictures, the box-out
// reveal, the full-screen cursor, commands, decoration sprites and pictures.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CSprite;

// The path of a loose picture in the program's folder, or empty when the
// name is empty, is not a plain file name (no folders, no "..") or the file
// does not exist.
std::string ExternalPicturePath(const std::string& sFolder, const std::string& sName);

// Reveals the back page from the centre outwards over about nMs
// milliseconds; blocks until the whole page is on the screen.
bool RunBoxOutWipe(DWORD nMs);

// In full screen the mouse cursor is hidden (the display count below 0).
void HideCursorInFullScreen();

// WM_COMMAND nCommand with lParam to the main window.
void PostGameCommand(int nCommand, LPARAM lParam = 0);

// A sprite by logic name showing a frame of a set (none without sSet); null
// while the engine is not valid.
CSprite* MakeScreenSprite(int nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame);

// A frame of an image set centred on (x, y), colour-keyed into the back and
// the work page; nothing for a missing frame.
void DrawPictureCentred(const char* sSet, int nFrame, int x, int y);
