/*
 * Forwards each override to a free function and keeps no state.
 */
#include "app/GameParts.h"

#include "gameplay/houses/HouseTypes.h"
#include "gameplay/play/PlayState.h"
#include "screens/dialogs/OptionsDialog.h"

void CTessarineParts::InitHouseData() { InitHouseTypeTexts(); }

// Without the :: this would call itself without end.
void CTessarineParts::ShowOptionsDialog(bool bDim) { ::ShowOptionsDialog(bDim); }

bool CTessarineParts::OnOtherCommand(int nId, LPARAM lParam) { return OnPlayStartLevelCommand(nId, lParam); }
