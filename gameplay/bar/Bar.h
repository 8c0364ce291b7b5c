// The bottom bar: five tab headers, the resource captions, the deadline meter,
// the purchase splashes and loop sounds, and the menu host with its pages.
#pragma once

#include "platform/core/wintypes.h"

struct CBarTab {
  int tab = 0;
  int x = 0;
  int y = 0;
  int headerSerial = 0;
  bool locked = false;
};

class CBar {
 public:
  void Reset();
  bool Init(int nMode);
  void Term();
  bool Update();
  void Redraw();
  // Async posts the page switch as a command; type 0 closes the page.
  bool OpenMenu(int nType, bool bAsync);
  // Closes the open page with its fades.
  void CloseMenu();
  // Bar commands 3000-3999: tabs and the current page.
  bool HandleCommand(int nId);
  bool SetMode(int nMode);
  void CycleMode();
  int GetMode() const { return m_nMode; }
  CBarTab* GetTab(int n);
  CBarTab* GetCurrentTab();
  int GetCurrentTabIndex();
  void LockTabs();
  void UnlockTabs();
  void LockBar();
  void UnlockBar();
  bool OnScreenChange();
  bool OnRestore();
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  CBarTab m_aTabs[6];
  bool m_bTabsLocked = false;
  int m_nMode = 1;
};

CBar& GetBar();
