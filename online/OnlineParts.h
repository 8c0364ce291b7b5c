// The online services in the game's start-up and shut-down: the server post,
// the server score tables, the local score tables and the e-mail capture post.
#pragma once

#include <string>

#include "shell/gamemgr/GameParts.h"

class CQorServerPost;

// The online part of the game's parts; app/ adds the others.
class COnlineParts : public CGameParts {
 public:
  void InitNetwork() override;
  void TermLeaderboards() override;
  void TermNetwork() override;
  void ClearLocalHighScores() override;
  void LoadScoreTables(const std::string& sIniPath) override;
  // Saves the local tables and releases them.
  void SaveScoreTables(const std::string& sIniPath) override;
  void StoreScoreTables(const std::string& sIniPath) override;
};

// Gives the e-mail capture dialog its server post. Call once before WinMain.
void InstallOnline();
// The game's one server post (initialised at start-up).
CQorServerPost& GetGameServerPost();
