// Opening web links and folders with the desktop's handler.
#pragma once

#include <string>

namespace qwin {

// True for what may be handed to the desktop's opener: an http, https or
// mailto link, a file: link or an absolute path, with no control characters.
bool IsOpenableUrl(const std::string& sUrl);

// Starts "xdg-open" with the URL as its one argument (no shell) and does not
// wait for it. The headless back-end only records the URL.
bool OpenUrl(const std::string& sUrl);

// The last URL accepted by OpenUrl (tests).
std::string LastOpenedUrl();

}  // namespace qwin
