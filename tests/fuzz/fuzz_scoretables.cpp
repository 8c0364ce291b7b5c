// The local score tables as stored: the settings file (in memory) read by the
// six tables through the ini layer, the text cipher and the form fields, and
// written back; what is written reads back to the same tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online/QorServerPost.h"
#include "platform/core/profile.h"

namespace {
const std::string kPath = "/nonexistent/tess_fuzz_scores/Tessarine.ini";

std::vector<CHighScoreMgr*> Tables() {
  std::vector<CHighScoreMgr*> out;
  for (int nLevel = 0; nLevel <= 40; ++nLevel) {
    CHighScoreMgr* p = GetLocalScoreTable(1, nLevel);
    bool seen = !p;
    for (CHighScoreMgr* q : out) seen = seen || q == p;
    if (!seen) out.push_back(p);
  }
  return out;
}

// Each table's entries, checked for order and bounds on the way.
std::string Summary() {
  std::string s;
  for (CHighScoreMgr* t : Tables()) {
    if (t->GetCount() < 0 || t->GetCount() > t->GetCapacity()) __builtin_trap();
    for (int i = 0; i < t->GetCount(); ++i) {
      const CHighScoreEntry* e = t->GetEntry(i);
      if (i > 0 && e->ComesBefore(*t->GetEntry(i - 1))) __builtin_trap();
      s += std::string(e->name) + "," + std::to_string(e->completiontime) + ";";
    }
    s += "|";
  }
  return s;
}

// Each table read again from the settings file, as LoadLocalScoreTables
// reads it once the tables are made.
void LoadTables() {
  for (CHighScoreMgr* t : Tables()) t->Load(kPath.c_str());
}
}  // namespace

// Each run reads every table's stored value through buffers of a few hundred
// KB, which the address checker maps afresh while its default quarantine of
// 256 MB holds the freed ones: a smaller one keeps those pages in use.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // The tables' clients need a server post; none is started, so nothing is
  // sent. The tables are made once (their clients hold large buffers): each
  // input is read into them and written from them.
  static CQorServerPost s_Post;
  static const bool s_bInit = [] {
    LeaderBoardSettings s;
    s.pServerPost = &s_Post;
    s.sHost = "scores.invalid";
    SetLeaderBoardSettings(s);
    qwin::ProfileWriteBatch batch(kPath, std::string());
    LoadLocalScoreTables(kPath);
    batch.Discard();
    return true;
  }();
  (void)s_bInit;
  std::string written, tables;
  {
    qwin::ProfileWriteBatch batch(kPath, std::string(reinterpret_cast<const char*>(pData), nSize));
    LoadTables();
    tables = Summary();
    SaveLocalScoreTables(kPath);
    written = batch.PendingText();
    batch.Discard();
  }
  if (nSize > qwin::kMaxProfileFileSize || written.size() > qwin::kMaxProfileFileSize) return 0;
  qwin::ProfileWriteBatch batch(kPath, written);
  LoadTables();
  if (Summary() != tables) __builtin_trap();
  batch.Discard();
  return 0;
}
