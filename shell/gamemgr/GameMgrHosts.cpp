/*
 * Two adapters without state of their own pass requests from the options and the profile list up
 * to the installed game parts, the blitter and the game manager.
 */
#include "shell/gamemgr/GameMgrHosts.h"

#include <string>

#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameParts.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"

namespace {

// The score tables are the parts' above the shell; the blitter the engine's.
class CGameMgrOptionsHost final : public COptionsHost {
 public:
  void ForcePlainBlitter() override { SetBlitMode(0); }
  void LoadScoreTables(const std::string& sPath) override { GetGameParts().LoadScoreTables(sPath); }
  void SaveScoreTables(const std::string& sPath, bool bAtExit) override {
    // SaveScoreTables releases the tables once written, so a save in the middle of a run goes
    // through StoreScoreTables, which keeps them loaded.
    if (bAtExit)
      GetGameParts().SaveScoreTables(sPath);
    else
      GetGameParts().StoreScoreTables(sPath);
  }
};

class CGameMgrUserListHost final : public CUserListHost {
 public:
  bool WriteSettings() override { return GetGameMgr().WriteProfilesNowIfRunning(); }
};

CGameMgrOptionsHost g_OptionsHost;
CGameMgrUserListHost g_UserListHost;

}  // namespace

void InstallGameMgrHosts() {
  SetOptionsHost(&g_OptionsHost);
  SetUserListHost(&g_UserListHost);
}
