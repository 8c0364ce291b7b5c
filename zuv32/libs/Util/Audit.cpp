/*
 * Reports audit findings on the debugger channel, once per distinct line, while the environment
 * variable is set. The other report functions build their words and pass them to QorAuditReport,
 * which filters repeats through one locked set.
 */
#include "zuv32/libs/Util/Audit.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "zuv32/libs/Util/QorLog.h"

namespace {

std::mutex g_lock;
std::set<std::string>& Reported() {
  static std::set<std::string> s;
  return s;
}

}  // namespace

bool QorAuditEnabled() {
  const char* s = std::getenv("TESSARINE_AUDIT");
  return s && std::strcmp(s, "1") == 0;
}

void QorAuditReport(const char* sWord, const char* sKind, const char* sName) {
  if (!sWord || !sKind || !sName || !QorAuditEnabled()) return;
  // Keep the line on one line and within the channel's length.
  std::string line = std::string(sWord) + " " + sKind + " " + std::string(sName).substr(0, 400);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  {
    // The lock covers only the set, not the printing. The shortened line is the key, so names
    // alike in their first 400 characters count as one.
    std::lock_guard<std::mutex> hold(g_lock);
    if (!Reported().insert(line).second) return;
  }
  QorDebugPrintf("%s\n", line.c_str());
}

void QorAuditMissing(const char* sKind, const char* sName) { QorAuditReport("MISSING", sKind, sName); }

void QorAuditMissingFrame(const char* sSetName, int nFrame) {
  // Checked here too, so no text is built while the audit is off.
  if (!sSetName || !QorAuditEnabled()) return;
  QorAuditMissing("frame", (std::string(sSetName) + " " + std::to_string(nFrame)).c_str());
}

void QorAuditReset() {
  std::lock_guard<std::mutex> hold(g_lock);
  Reported().clear();
}
