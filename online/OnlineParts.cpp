/*
 * Ties the online services to the game's life cycle through the COnlineParts overrides and one
 * shared server post. InitNetwork readies the post, passes the leaderboard code its settings from
 * the game manager, then starts the server tables. TermNetwork ends the post and withdraws the log
 * pointers handed out at the start.
 */
#include "online/OnlineParts.h"

#include <algorithm>

#include "online/HighScoreMgr.h"
#include "online/QorServerPost.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"

namespace {

// Seconds from milliseconds, rounded up, at least one.
int ToSeconds(DWORD ms) { return int(std::max<DWORD>(1, (ms + 999) / 1000)); }

// Sends without a reply buffer or a handle, so the caller learns only what PostString returns.
// Times become whole seconds: 1500 ms turns into 2 and 0 into 1.
class CGameEmailPost : public CEmailServerPost {
 public:
  bool PostString(const char* sHost, const char* sPath, const char* sBody, DWORD dwFlags, DWORD nTimeOutMs,
                  int nAttempts, DWORD nIntervalMs) override {
    return GetGameServerPost().PostString(sHost, sPath, sBody, dwFlags, nullptr, 0, nullptr, ToSeconds(nTimeOutMs),
                                          nAttempts, ToSeconds(nIntervalMs));
  }
};

CGameEmailPost g_EmailPost;

void FillLeaderBoardSettings() {
  CGameMgr& mgr = GetGameMgr();
  LeaderBoardSettings s;
  s.pServerPost = &GetGameServerPost();
  s.sHost = mgr.GetHighScoreServer();
  s.sVersion = mgr.GetVersionString();
  s.sLanguage = mgr.GetLanguage();
  s.sRegion = mgr.GetRegion();
  s.sPartnerId = mgr.GetBuildParams().sPartnerVersionSuffix;
  s.sChannelId = mgr.GetBuildParams().sChannelId;
  s.pNumRuns = &mgr.GetOptions().nNumRuns;
  s.pNumScoreSubmits = &mgr.GetOptions().nNumScoreSubmits;
  s.pLog = IsLogEnabled() ? &GetLogSystem() : nullptr;
  SetLeaderBoardSettings(s);
  // Functions are passed rather than values, so the id and the start time are read when asked for.
  SetInstallationValues([] { return GetGameMgr().GetOptions().sAppGuid; },
                        [] { return static_cast<int64_t>(GetGameMgr().GetProgramStartTime()); });
}

}  // namespace

CQorServerPost& GetGameServerPost() {
  // Built on the first call, so its use does not depend on the order of global construction.
  static CQorServerPost post;
  return post;
}

void COnlineParts::InitNetwork() {
  CQorServerPost& post = GetGameServerPost();
  post.SetLog(IsLogEnabled() ? &GetLogSystem() : nullptr);
  post.Init();
  FillLeaderBoardSettings();
  InitServerScoreTables();
}

void COnlineParts::TermLeaderboards() {
  TermLocalScoreTables();
  TermServerScoreTables();
}

void COnlineParts::TermNetwork() {
  GetGameServerPost().Term();
  GetGameServerPost().SetLog(nullptr);
  GetLeaderBoardSettings().pLog = nullptr;
}

// Without the :: the method would call itself.
void COnlineParts::ClearLocalHighScores() { ::ClearLocalHighScores(); }

void COnlineParts::LoadScoreTables(const std::string& sIniPath) { LoadLocalScoreTables(sIniPath); }

// The local tables live in the settings file and travel with the options.
void COnlineParts::SaveScoreTables(const std::string& sIniPath) {
  // Saving has to come first, since the next call releases the tables.
  SaveLocalScoreTables(sIniPath);
  TermLocalScoreTables();
}

void COnlineParts::StoreScoreTables(const std::string& sIniPath) { SaveLocalScoreTables(sIniPath); }

void InstallOnline() { SetEmailServerPost(&g_EmailPost); }
