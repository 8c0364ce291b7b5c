// The two doors through which the model reaches the play screen above it.
// The play state installs its own while a level runs; until then the
// defaults answer for an empty town: no bar, no control list, no tutorial,
// no mail, and the level's time is the game clock.
#pragma once

class CQorGuiMgr;

// What CPlayView::RefreshBar does, as flags: the captions and the page drawn
// again now, and the page built again on the next frame (its buttons follow
// the money, workers and materials; the goals are checked first).
enum EBarRefresh : int { BAR_REDRAW = 0x1, BAR_REBUILD = 0x2, BAR_REDRAW_AND_REBUILD = BAR_REDRAW | BAR_REBUILD };

// What the model shows through the play screen's view: the bar, and the
// play screen's controls.
class CPlayView {
 public:
  virtual ~CPlayView() = default;
  // The one door for the bar's refresh (EBarRefresh flags).
  virtual void RefreshBar(int /*nWhat*/) {}
  // The bar opens a page (0 closes it); posted: by command on a later frame.
  virtual void OpenBarPage(int /*nPage*/, bool /*bPosted*/) {}
  // A purchase tab's white flash.
  virtual void FlashBarTab(int /*nTab*/) {}
  // The bar page shown (0 none).
  virtual int GetBarPage() const { return 0; }
  // The play screen's control list while it lives (sign buttons, bar pages,
  // tutorial locks and arrows); null otherwise.
  virtual CQorGuiMgr* GetGuiList() const { return nullptr; }
  // The skip-tutorial button: its blink timing, and its removal.
  virtual void SetSkipTutorialButtonFades(int /*nWaitMs*/, int /*nInMs*/, int /*nOutMs*/) {}
  virtual void HideSkipTutorialButton() {}
};

// The play state's level as the model reads it: its clock and sub-state,
// and whether its mail waits.
class CPlayClock {
 public:
  virtual ~CPlayClock() = default;
  // The play state's current sub-state (2 = the level runs); the default
  // reads the logic values.
  virtual int GetPlaySubState() const;
  // The developer switch is on and Space is held: jobs and timers run faster.
  virtual bool IsDebugSpeedUp() const;
  virtual bool IsTutorialRunning() const { return false; }
  // The level was entered from the globe and returns there when passed.
  virtual bool IsReturnToGlobe() const { return false; }
  // Milliseconds the level has run; the default reads the game clock.
  virtual int GetLevelTime() const;
  // The level has ended (passed or failed).
  virtual bool IsLevelFinished() const { return false; }
  // Mail (plot state 9): the mode's list has a letter for this level; a
  // triggered one waits.
  virtual bool HasMailForLevel() const { return false; }
  virtual bool HasTriggeredMail() const { return false; }
};

CPlayView& GetPlayView();
CPlayClock& GetPlayClock();
// Null restores the default.
void SetPlayView(CPlayView* pView);
void SetPlayClock(CPlayClock* pClock);
