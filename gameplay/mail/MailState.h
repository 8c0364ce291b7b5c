// The mail screen (game state 48): the envelope zooms from the clicked house,
// the letter unfolds, and OK closes it, paying its cheque. It freezes the
// play screen behind it and gives the game time back when it closes.
#pragma once

#include <cstdint>

#include "gameplay/mail/Mail.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/QorGui/QorGui.h"

class CSprite;
class CZuvEngine;
constexpr int32_t kMailEnvelopeId = 5601;
constexpr int32_t kMailCoverId = 5602;
constexpr int kMailOkButtonId = 5603;

// Dialog stages the envelope's logic goes through.
enum EMailStage {
  MAILSTAGE_NONE = 0,
  MAILSTAGE_ZOOM = 1,
  MAILSTAGE_COVER = 2,
  MAILSTAGE_BUTTON = 3,
  MAILSTAGE_CLOSE = 4
};

class CMailState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnScreenChange() override;
  bool OnRestore() override;
  bool Redraw(bool bAsBackground) override;
  const CQorGuiMgr* GetControlList() const override;

 private:
  DWORD m_nSavedGameTime = 0;
  bool m_bInit = false;
};

// Pushes the mail screen over the play screen with the letter zooming from
// (x, y); nothing while a state is already covered.
bool ShowMailDialog(int x, int y);
// The letter on show, the stage the logic is asked for, the dialog's
// controls and its engine (valid while the screen is up).
CMail& GetShownMail();
int GetMailStageRequest();
bool IsMailScreenUp();
// Draws the shown letter into the cover picture.
bool DrawMailLetter();

int MailDialogLogic(CSprite* pSprite);
bool AddMailLogics(class CLogicMgr* pLogics);
// Registers the mail screen with the state factory.
void InstallMailScreen();
