// The tutorial's control locks on the bar pages' buttons: small operations
// on the play screen's control list by command id, only while it lives.
#pragma once

class CQorGuiMgr;

// Disable: drawn disabled (a page gets the click as a disabled click).
// Lock: clicks are swallowed, the look stays. Unlock and enable undo them.
void BarDisableControl(CQorGuiMgr& gui, int nCommand);
void BarEnableControl(CQorGuiMgr& gui, int nCommand);
void BarLockControl(CQorGuiMgr& gui, int nCommand);
void BarUnlockControl(CQorGuiMgr& gui, int nCommand);

void BarLimitLotActions(bool bOn);
void BarAllowConstructHouse();
void BarLimitToUpgrade();
void BarAllowUpgrade();
void BarLockUpgrade();
void BarLimitToSell();
void BarAllowSell();
void BarLimitUnlist();
void BarDisableReject();
void BarDisableHouseActions();
void BarLockBuyHouse();
void BarAllowBuyHouse();
void BarAllowFirstMaterials();
void BarLockFirstMaterials();
void BarLockRambler();
void BarLimitToConstructHouse();
void BarAllowConstructHouseOnly();
