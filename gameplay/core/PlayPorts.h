// The two doors through which the model reaches the play screen above it.
// The play state installs its own while a level runs; until then the
// defaults answer for an empty town: no bar, no control list, no tutorial.
#pragma once

class CQorGuiMgr;

// What the model shows through the play screen's view: the bar, the plot
// effects the map cannot draw itself, and the play screen's controls.
class CPlayView {
 public:
  virtual ~CPlayView() = default;
  // The bar drawn again and its page rebuilt (buttons follow the money).
  virtual void FlagBarRedraw() {}
  // A purchase tab's white flash.
  virtual void FlashBarTab(int /*nTab*/) {}
  // The bar page shown (0 none).
  virtual int GetBarPage() const { return 0; }
  // The compound animation on a plot whose damage or taxes compounded.
  virtual void ShowCompound(int /*nPlot*/) {}
  // The play screen's control list while it lives (sign buttons, bar pages,
  // tutorial locks and arrows); null otherwise.
  virtual CQorGuiMgr* GetGuiList() const { return nullptr; }
  // The skip-tutorial button: its blink timing, and its removal.
  virtual void SetSkipTutorialButtonFades(int /*nWaitMs*/, int /*nInMs*/, int /*nOutMs*/) {}
  virtual void HideSkipTutorialButton() {}
};

// The play state's clock and sub-state as the model reads them.
class CPlayClock {
 public:
  virtual ~CPlayClock() = default;
  // The developer switch is on and Space is held: jobs and timers run faster.
  virtual bool IsDebugSpeedUp() const;
  virtual bool IsTutorialRunning() const { return false; }
  // The level was entered from the globe and returns there when passed.
  virtual bool IsReturnToGlobe() const { return false; }
};

CPlayView& GetPlayView();
CPlayClock& GetPlayClock();
// Null restores the default.
void SetPlayView(CPlayView* pView);
void SetPlayClock(CPlayClock* pClock);
