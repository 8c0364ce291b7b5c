/*
 * Restricts which bar buttons the player can use during the tutorial by setting and clearing flags
 * on the play screen's controls. The named steps pass lists of command ids to four helpers, which
 * look up the live control list and apply one flag change to each match. Nothing is remembered
 * here: without a control list a step has no effect, and controls created later start without
 * these flags.
 */
#include "gameplay/bar/BarTutorialLocks.h"

#include <initializer_list>

#include "gameplay/core/PlayPorts.h"
#include "zuv32/libs/QorGui/QorGui.h"

namespace {

template <class F>
void ForCommand(CQorGuiMgr& gui, int nCommand, F f) {
  // Buttons are matched by command and other controls by id, and every match is handled. The walk
  // uses the list's own position, so f must not start another walk.
  for (CQorGuiControl* c = gui.GetFirst(); c; c = gui.GetNext()) {
    auto* b = dynamic_cast<CQorGuiButton*>(c);
    if ((b && b->GetCommand() == nCommand) || (!b && c->GetId() == nCommand)) f(*c);
  }
}

// Runs the operation over the live play screen's controls.
template <class F>
void OnPlayGui(F f) {
  if (CQorGuiMgr* gui = GetPlayView().GetGuiList()) f(*gui);
}

void Disable(std::initializer_list<int> ids) {
  OnPlayGui([&](CQorGuiMgr& g) {
    for (int n : ids) BarDisableControl(g, n);
  });
}
void Lock(std::initializer_list<int> ids) {
  OnPlayGui([&](CQorGuiMgr& g) {
    for (int n : ids) BarLockControl(g, n);
  });
}
void Unlock(std::initializer_list<int> ids) {
  OnPlayGui([&](CQorGuiMgr& g) {
    for (int n : ids) BarUnlockControl(g, n);
  });
}
void Enable(std::initializer_list<int> ids) {
  OnPlayGui([&](CQorGuiMgr& g) {
    for (int n : ids) BarEnableControl(g, n);
  });
}

}  // namespace

void BarDisableControl(CQorGuiMgr& gui, int nCommand) {
  // The redraw flag is needed because disabling changes the look; locking leaves the look alone
  // and does without it.
  ForCommand(gui, nCommand, [](CQorGuiControl& c) { c.AddFlags(QORGUI_DISABLED | QORGUI_REDRAW); });
}
void BarEnableControl(CQorGuiMgr& gui, int nCommand) {
  ForCommand(gui, nCommand, [](CQorGuiControl& c) {
    c.ClearFlags(QORGUI_DISABLED);
    c.AddFlags(QORGUI_REDRAW);
  });
}
void BarLockControl(CQorGuiMgr& gui, int nCommand) {
  ForCommand(gui, nCommand, [](CQorGuiControl& c) { c.AddFlags(QORGUI_IGNORE_MOUSE); });
}
void BarUnlockControl(CQorGuiMgr& gui, int nCommand) {
  ForCommand(gui, nCommand, [](CQorGuiControl& c) { c.ClearFlags(QORGUI_IGNORE_MOUSE); });
}

void BarLimitLotActions(bool bOn) {
  if (bOn) {
    Disable({3042, 3046});
    Lock({3045});
  } else {
    Unlock({3042, 3046});
  }
}
void BarAllowConstructHouse() { Unlock({3045}); }
void BarLimitToUpgrade() {
  // Locked and disabled are separate flags: 3027 looks enabled after this but ignores clicks until
  // BarAllowUpgrade unlocks it.
  Lock({3025, 3029, 3028, 3027});
  Enable({3027});
}
void BarAllowUpgrade() {
  Unlock({3027});
  Enable({3027});
}
void BarLockUpgrade() { Lock({3027}); }
void BarLimitToSell() {
  Disable({3027, 3029});
  Lock({3025});
}
void BarAllowSell() { Unlock({3025}); }
void BarLimitUnlist() { Disable({3026, 3029}); }
void BarDisableReject() { Disable({3352}); }
void BarDisableHouseActions() { Disable({3025, 3027, 3029, 3028}); }
void BarLockBuyHouse() { Lock({3024}); }
void BarAllowBuyHouse() { Unlock({3024}); }
void BarAllowFirstMaterials() {
  Unlock({3008});
  Disable({3009, 3010, 3011, 3012, 3013});
}
void BarLockFirstMaterials() {
  Lock({3008});
  Disable({3009, 3010, 3011, 3012, 3013});
}
void BarLockRambler() { Lock({3051}); }
void BarLimitToConstructHouse() {
  Disable({3041, 3042, 3046});
  Lock({3045});
}
void BarAllowConstructHouseOnly() {
  Disable({3041, 3042, 3046});
  Unlock({3045});
}
