// Help during play: the how-to-play book GAMEPLAY (14 pictures with
// previous, next and resume buttons) and the speech-bubble tip POPUPTIP
// pointing at a place on the screen.
#pragma once

#include "screens/dialogs/ScreenDialog.h"
#include "shell/gamemgr/CommandIds.h"

enum HowToPlayCommand : int {
  kCmdGameplayClosed = kCmdHowToPlayClosed,
  kCmdGameplayResume = kCmdOk,
  kCmdGameplayCancel = kCmdCancel,
  kCmdGameplayPrevious = kCmdPreviousPage,
  kCmdGameplayNext = kCmdNextPage,
};

constexpr int kGameplayPageCount = 14;
constexpr int kGameplayResumeId = 1001;
constexpr int kGameplayNextId = 1008;
constexpr int kGameplayPreviousId = 1009;

// The frame of "GAME_TIPS" page p (1..14) shows; 0 outside.
int GetGameplayPageFrame(int nPage);
int GetGameplayPage();
void SetGameplayPage(int nPage);

// What a popup tip shows and where (positions in an 800 x 600 frame centred
// on the screen; direction 1..9 on the keypad: where the anchor lies
// relative to the tip, 5 centred on it).
struct PopupTipParams {
  char sTitleKey[128] = {};
  char sBodyKey[128] = {};
  int x = 400, y = 300;
  int nDirection = 5;
};
PopupTipParams& GetPopupTipParams();
// The game time at which the last popup tip opened.
DWORD GetPopupTipOpenTime();

// The direction chosen for direction 99: from the anchor against (400, 300).
int ChoosePopupTipDirection(int x, int y);
// The anchor moved by (dx, dy) away from a tip in the direction.
void MovePopupTipAnchor(int nDirection, int dx, int dy, int& x, int& y);
// The dialog's offset from the anchor for a frame of half size (hw, hh).
void PopupTipFrameOffset(int nDirection, int hw, int hh, int& ox, int& oy);

bool ShowGameplayDialog(bool bDim);
bool ShowPopupTip(const char* sTitleKey, const char* sBodyKey, int x, int y, int nDirection, int dx, int dy, bool bDim);

class CGameplayState : public CScreenDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;

 private:
  void ShowPage();
};

class CPopupTipState : public CScreenDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override {
    return CMessageBoxState::OnKeyDown(nVirtualKey, lParam);
  }
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  DWORD GetOpenTick() const { return m_nOpenTick; }

 private:
  void Close(int nCommand);
  DWORD m_nOpenTick = 0;
};
