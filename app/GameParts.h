// The game's parts above the shell, as the game manager reaches them.
#pragma once

#include "online/OnlineParts.h"

class CTessarineParts final : public COnlineParts {
 public:
  void InitHouseData() override;
  void ShowOptionsDialog(bool bDim) override;
  bool OnOtherCommand(int nId, LPARAM lParam) override;
};
