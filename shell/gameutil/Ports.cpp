/*
 * Keeps the list that RegisterPort fills and runs each entry's test anew whenever GetMissingPorts
 * is called.
 */
#include "shell/gameutil/Ports.h"

namespace {
std::vector<PortInfo>& Ports() {
  // Built on first use, so a registration during static initialisation finds it ready whichever
  // source file comes first.
  static std::vector<PortInfo> ports;
  return ports;
}
}  // namespace

bool RegisterPort(const char* sName, const char* sInstaller, bool (*pfnInstalled)()) {
  // Entries are told apart by their test function, not by name.
  for (const PortInfo& p : Ports())
    if (p.pfnInstalled == pfnInstalled) return true;
  Ports().push_back({sName, sInstaller, pfnInstalled});
  return true;
}

std::vector<PortInfo> GetPorts() { return Ports(); }

std::vector<std::string> GetMissingPorts() {
  std::vector<std::string> missing;
  for (const PortInfo& p : Ports())
    if (!p.pfnInstalled()) missing.push_back(std::string(p.sName) + " (installed by " + p.sInstaller + ")");
  return missing;
}
