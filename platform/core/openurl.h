// Opening web links and folders with the desktop's handler.
#pragma once

#include <string>
#include <vector>

namespace qwin {

// True for what may be handed to the desktop's opener: an http, https or
// mailto link, a file: link or an absolute path, with no control characters.
bool IsOpenableUrl(const std::string& sUrl);

// Starts "xdg-open" with the URL as its one argument (no shell) and does not
// wait for it. The headless back-end only records the URL.
bool OpenUrl(const std::string& sUrl);

// The last URL accepted by OpenUrl (tests).
std::string LastOpenedUrl();

// Starts argv[0] (searched on PATH) with the rest as its arguments, each
// passed as it is (no shell), and does not wait for it. The headless
// back-end only records the call.
bool SpawnProgram(const std::vector<std::string>& argv);
// The arguments of the last SpawnProgram accepted (tests).
std::vector<std::string> LastSpawnedProgram();

}  // namespace qwin
