// The doors through which a lower part of the game asks a higher one. Each
// door names itself here once, with the part that installs its answer at
// start and how to tell that something other than its do-nothing default
// answers; the start-up check names the doors still on their defaults.
#pragma once

#include <string>
#include <vector>

struct PortInfo {
  const char* sName;       // the interface, e.g. "CPlayView"
  const char* sInstaller;  // the library that installs the game's answer
  bool (*pfnInstalled)();  // something other than the default answers
};

// Returns true, so that a door can name itself in a namespace-scope constant.
bool RegisterPort(const char* sName, const char* sInstaller, bool (*pfnInstalled)());
// Every named door, in the order they named themselves.
std::vector<PortInfo> GetPorts();
// The doors on their defaults, each as "NAME (installed by INSTALLER)".
std::vector<std::string> GetMissingPorts();
