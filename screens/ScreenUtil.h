// Helpers the first screens share: loose replacement pictures, the box-out
// reveal and the full-screen cursor.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// The path of a loose picture in the program's folder, or empty when the
// name is empty, is not a plain file name (no folders, no "..") or the file
// does not exist.
std::string ExternalPicturePath(const std::string& sFolder, const std::string& sName);

// Reveals the back page from the centre outwards over about nMs
// milliseconds; blocks until the whole page is on the screen.
bool RunBoxOutWipe(DWORD nMs);
// Composes the sprites into the back page, then reveals the page with a
// random screen wipe of nMs (in the place of a flip).
void RevealWithRandomWipe(int nMs);

// In full screen the mouse cursor is hidden (the display count below 0).
void HideCursorInFullScreen();
