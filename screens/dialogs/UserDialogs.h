// USERLIST: one button per player profile (the current one highlighted)
// with New, Delete and Accept; USERNAME: the name of a new profile.
#pragma once

#include <string>

#include "screens/dialogs/ScreenDialog.h"
#include "shell/dialogs/TextField.h"
#include "shell/gamemgr/CommandIds.h"

class CUser;

// Each pushes its dialog unless one is already open; true when pushed.
bool ShowUserListDialog(bool bDim);
bool ShowUserNameDialog(bool bDim);

class CUserListState : public CScreenDialog {
 public:
  static constexpr DWORD kDoubleClickMs = 349;
  static constexpr int kRowCount = 5;

  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;

  // The bar picture of a row: "USERLIST_BARS_WHITE_" for the current user,
  // else "USERLIST_BARS_ORANGE_", then "TOP", "MID" or "BOT".
  static std::string BarSetName(int nRow, bool bCurrent);
  // The row's y on the screen for a dialog top and the row picture's height.
  static int RowY(int nRow, int nTop, int nFrameHeight);
  int GetSelectionCount() const { return m_nSelections; }

 private:
  void RebuildRows();
  bool MakeRow(int nRow, CUser& user, bool bCurrent);
  void SelectRow(int nRow);

  DWORD m_nLastClickTime = 0;
  int m_nLastClickRow = 0;
  int m_nSelections = 0;
  bool m_bClicked = false;
};

class CUserNameState : public CScreenDialog {
 public:
  static constexpr int kMaxName = 25;

  bool Init(int nType, int a, int b, int c) override;
  bool DrawContents(bool bRedraw) override;
  bool Frame() override;
  bool OnChar(WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;

  CTextField& GetField() { return m_Field; }

 private:
  // The edit picture and the typed text onto each surface given (null ends).
  void DrawField(CDirSurf* const* pSurfaces, int nCount);
  void DrawFieldOnScreen();
  void Close(int nClicked);

  CTextField m_Field;
};
