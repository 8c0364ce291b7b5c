// What the shell needs from the layers above it: the online services, the
// house data, the options dialog and the play screen's own commands. app/
// installs one object before the game starts; until then every part does
// nothing, so the start-up and shut-down steps it serves only log their line.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CGameParts {
 public:
  virtual ~CGameParts() = default;
  // The server post and the server score tables.
  virtual void InitNetwork() {}
  virtual void TermLeaderboards() {}
  virtual void TermNetwork() {}
  // The local high-score tables: emptied, or read and written with the options.
  virtual void ClearLocalHighScores() {}
  virtual void LoadScoreTables(const std::string& /*sIniPath*/) {}
  virtual void SaveScoreTables(const std::string& /*sIniPath*/) {}
  // Written while the game runs: the tables stay loaded.
  virtual void StoreScoreTables(const std::string& /*sIniPath*/) {}
  // The house types' texts, once the text system is up.
  virtual void InitHouseData() {}
  virtual void ShowOptionsDialog(bool /*bDim*/) {}
  // A command no state and no global command took; true when consumed.
  virtual bool OnOtherCommand(int /*nId*/, LPARAM /*lParam*/) { return false; }
};

// The installed parts; an object that does nothing while none is installed.
CGameParts& GetGameParts();
// Installs the parts (null: none again). The object outlives the game.
void SetGameParts(CGameParts* pParts);
