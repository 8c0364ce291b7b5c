// Opening web links and folders with the desktop's handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qwin {

// The one way the platform starts a program: argv[0] with the rest as its
// arguments. Until a launcher is installed nothing is ever started (calls are
// only recorded), whatever the environment: the game installs
// DesktopLauncher at start, tests install their own or none.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void SetProgramLauncher(ProgramLauncher launcher);
// Starts argv[0] (searched on PATH), no shell, and does not wait for it. The
// headless back-end starts nothing.
bool DesktopLauncher(const std::vector<std::string>& argv);

// True for what may be handed to the desktop's opener: an http, https or
// mailto link, a file: link or an absolute path, with no control characters.
bool IsOpenableUrl(const std::string& sUrl);

// Hands "xdg-open" with the URL as its one argument to the launcher.
bool OpenUrl(const std::string& sUrl);

// The last URL accepted by OpenUrl (tests).
std::string LastOpenedUrl();

// Hands argv to the launcher, each argument passed as it is.
bool SpawnProgram(const std::vector<std::string>& argv);
// The arguments of the last SpawnProgram accepted (tests).
std::vector<std::string> LastSpawnedProgram();

}  // namespace qwin
