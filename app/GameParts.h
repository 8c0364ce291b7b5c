// The game's parts above the shell, as the game manager reaches them.
#pragma once

#include "online/OnlineParts.h"

struct FinishedGameFacts;

class CTessarineParts final : public COnlineParts {
 public:
  void InitHouseData() override;
  void ShowOptionsDialog(bool bDim) override;
  bool OnOtherCommand(int nId, LPARAM lParam) override;
};

// The finished game as the play screen leaves it, for its town's score table;
// false outside the casual mode.
bool FillFinishedGameFacts(FinishedGameFacts& f);
