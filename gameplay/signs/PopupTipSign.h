// The popup tip sign: a board that slides down into the play area with an OK
// and a disable button, waits for a click or Space and fades out; and the
// arrow logic that can point at things beside it.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"

class CLogic;
class CQorGuiMgr;
class CSprite;

constexpr int32_t kPopupTipSignId = 1303;
constexpr int32_t kPopupTipArrowId = 1304;
constexpr int kPopupTipSignOkId = 2804;
constexpr int kPopupTipSignDisableId = 2805;

// Logic state codes of the sign and the arrows.
enum PopupTipSignState : int32_t {
  POPUPSIGN_SLIDE = 19001,
  POPUPSIGN_WAIT = 19002,
  POPUPSIGN_BUTTONS_FADE_IN = 19004,
  POPUPSIGN_ENDED = 19005,
  POPUPSIGN_FADE_OUT_ARROW = 18013,  // also closes the sign
  POPUPSIGN_SHOW_BUTTONS = 18022,
  POPUPSIGN_END_NOW = 19024,
  POPUPSIGN_CLOSE = 19025,
  POPUPSIGN_FADE_OUT = 19026,
};

// The play screen's control list the sign's buttons join (null: none; the
// sign then closes by click or Space only).
void SetPopupTipSignGui(CQorGuiMgr* pGui);
CQorGuiMgr* GetPopupTipSignGui();
// The game time at which the last popup tip sign ended (spaces the tips).
DWORD GetLastPopupTipTime();
void SetLastPopupTipTime(DWORD nTime);

// Starts the sign's fade-out unless it is already fading (its buttons go
// with it); its logic record (null without a sign).
CLogic* ClosePopupTipSign();

// Logic variables: 0 the tip shown.
int PopupTipSignLogic(CSprite* pSprite);
// Logic variables: 0 the keypad direction it points along.
int PopupTipArrowLogic(CSprite* pSprite);

// Registers both logics by name with the game engine (after the shell's names).
void AddPopupTipSignLogics();
