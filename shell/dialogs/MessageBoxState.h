// The base of every modal dialog and the plain message box (MESSAGEBOX): a
// picture centred over a dimmed copy of the covered screen, faded in and
// out, with up to four buttons; the game time stands still while it is open.
#pragma once

#include <cstdint>

#include "shell/dialogs/MessageBoxDraw.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/QorGui/QorGui.h"

class CImageSet;

// ---- Commands ----
constexpr int kDialogButtonCount = 12;

// ---- The record a Show function fills before pushing a dialog ----
struct CMessageBoxParams {
  char sHeader[256] = {};  // key of a header image set, or a header text
  bool bHeaderIsImage = false;
  char sBody[1024] = {};          // already localised
  int nButton[4] = {1, 0, 0, 0};  // indices into the button table; 0 = none
  int nResultId = 0;              // lParam of the closing command
  int nClickedCommand = 0;        // the button that closed the last dialog (kept by Reset)
  int nBodyFontSize = 16;
  int nTitleFontSize = 20;
  bool bDim = true;
  int nDialogFrame = 1;  // frame of "GAME_MESSAGEBOXES" for the plain box
  int nDialogOffsetX = 0;
  int nDialogOffsetY = 0;
  int nBodyOffsetY = 0;
  bool bFadeOn = true;
  int nFadeTime = 250;
  BYTE nFadeDimLevel = 128;
  bool bSnapshotTaken = false;
  CMessageBoxDraw* pCurrentDraw = nullptr;  // the dialog controls draw through it
  bool bRecapture = false;                  // controls drop their saved backgrounds

  // Every field to its default but the clicked command, which the game
  // manager reads after the dialog has gone, and the snapshot flag, which
  // the next dialog's fade-in uses.
  void Reset();
};
extern CMessageBoxParams MessageBoxParams;

// ---- Button table ----
struct DialogButtonRow {
  int nCommand;
  const char* sImageSet;  // at most 63 characters
};
extern const DialogButtonRow DialogButtonTable[kDialogButtonCount];
// The first index whose command is nCommand; 0 when none.
int GetDialogButtonIndex(int nCommand);
// 0 outside 0..11.
int GetDialogButtonCommand(int nIndex);
const char* GetDialogButtonImageSet(int nIndex);

// Centres x of n buttons (1 to 4) in a dialog [left, left + width), with w1
// and w3 the widths of the first and the third button's picture. False for
// any other count.
bool LayoutDialogButtons(int nCount, int nLeft, int nWidth, int w1, int w3, int* pCentres);

// ---- Opening a message box ----
// Each does nothing while a dialog is pushed; true when the box was pushed.
bool ShowMessageBox(int nResultId, const char* sHeader, const char* sBodyKey, int nCommand1, int nCommand2,
                    int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim);
bool ShowMessageBoxText(int nResultId, const char* sHeader, const char* sBody, int nCommand1, int nCommand2,
                        int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim);
bool ShowMessageBoxStringId(int nResultId, const char* sHeader, int nStringId, int nCommand1, int nCommand2,
                            int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim);
// True while a dialog covers another state.
bool IsDialogPushed();

// Told of every presented pass of a dialog fade (tests take pictures); the
// default does nothing.
class CDialogFadeObserver {
 public:
  virtual ~CDialogFadeObserver() = default;
  virtual void OnFadePass(bool /*bIn*/, int /*nDialogTranslucency*/, int /*nDimTranslucency*/) {}
};
CDialogFadeObserver& GetDialogFadeObserver();
// Null restores the default. The object outlives its use.
void SetDialogFadeObserver(CDialogFadeObserver* pObserver);

class CMessageBoxState : public CGameState {
 public:
  CMessageBoxState() = default;
  ~CMessageBoxState() override;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnPaint() override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool Redraw(bool bAsBackground) override;
  // The controls' saved copies of the screen are forgotten (a mode switch
  // deleted them) or released (lost surfaces came back empty).
  bool OnScreenChange() override;
  bool OnRestore() override;
  virtual bool CreateButtons();
  virtual bool DrawContents(bool bRedraw);

  // Steps the other dialogs reuse.
  bool InitDialog(int nType, int a, int b, int c);
  void TermDialog();
  bool DrawBackground(bool bRedraw);
  bool FinishDraw(bool bRedraw);
  bool Present();
  void Fade(bool bIn);
  void CaptureScreen();

  // The dialog's picture (loaded from "GAME_IMAGES_" + the part after
  // "GAME_" on first use).
  void SetDialogImage(const char* sSetName, int nFrame);
  CImageSet* GetDialogImageSet() const;
  const RECT& GetDialogRect() const { return m_rcDialog; }
  int GetDialogLeft() const { return m_nLeft; }
  int GetDialogTop() const { return m_nTop; }
  int GetDialogWidth() const { return m_nDialogW; }
  int GetDialogHeight() const { return m_nDialogH; }
  int GetEnterResult() const { return m_nEnterResult; }
  int GetEscResult() const { return m_nEscResult; }
  void SetResults(int nEnter, int nEsc) {
    m_nEnterResult = nEnter;
    m_nEscResult = nEsc;
  }
  bool AreButtonsCreated() const { return m_bButtonsCreated; }
  DWORD GetSavedGameTime() const { return m_nSavedGameTime; }
  CMessageBoxDraw& GetDraw() { return m_Draw; }
  CQorGuiMgr& GetGui() { return m_Gui; }
  const CQorGuiMgr* GetControlList() const override { return &m_Gui; }

 protected:
  // Posts WM_COMMAND (command, result id) to the main window.
  void PostResult(int nCommand);
  bool HasButtonCommand(int nCommand) const;
  CGameState* GetCovered() const;
  void DrawCoveredAsBackground();

  char m_sImageSet[128] = {};
  int m_nImageFrame = 1;
  int m_nScreenW = 0, m_nScreenH = 0;
  int m_nDialogW = 0, m_nDialogH = 0;
  int m_nCenterX = 0, m_nCenterY = 0;
  int m_nHalfW = 0, m_nHalfH = 0;
  int m_nLeft = 0, m_nTop = 0;
  RECT m_rcDialog = {0, 0, 0, 0};
  int m_nEnterResult = kCmdOk;
  int m_nEscResult = kCmdOk;
  CMessageBoxDraw m_Draw;
  CQorGuiMgr m_Gui;
  bool m_bButtonsCreated = false;
  DWORD m_nSavedGameTime = 0;
  bool m_bDialogInit = false;
};

CGameState* CreateMessageBoxState();
