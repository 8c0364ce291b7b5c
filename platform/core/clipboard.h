// The desktop's clipboard text.
#pragma once

#include <string>

namespace qwin {

// The clipboard's text; false when there is none or no clipboard can be
// reached. The headless back-end keeps a clipboard of its own in memory.
bool GetClipboardText(std::string& sOut);
// Puts text on the clipboard (the headless one in tests).
bool SetClipboardText(const std::string& sText);

}  // namespace qwin
