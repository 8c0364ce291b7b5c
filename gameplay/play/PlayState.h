// The play screen: sets a level up, runs it and ends it, calls the model's
// per-frame updates in a fixed order, checkpoints the game every second and
// saves it when it ends, and answers the play screen's commands and input.
#pragma once

#include <cstdint>
#include <functional>

#include "gameplay/core/PlayIds.h"
#include "gameplay/core/PlayTrace.h"
#include "shell/gamemgr/GameState.h"

class CQorGuiMgr;
class CSpriteNum64;
class CSpriteTimeNum;

// The values of the running game kept beside the play state.
struct PlayGame {
  int32_t nLevel = 1;
  int32_t nStartLevel = 1;
  int32_t nSubStateCopy = 0;
  int32_t nLevelTime = 0;
  int32_t nTimeRemaining = 0;
  int32_t nTotalPlayTime = 0;
  int32_t nLevelStartTime = 0;
  uint64_t nGameStartTime = 0;
  char sGameId[64] = {};
  bool bCheated = false;
  bool bDebugToggleB = false;
  bool bDebugToggleC = false;
  bool bNoAutoSave = false;
  bool bFirstFrame = false;
  bool bLevelEnded = false;
  bool bRestored = false;
  bool bFrameRate = false;
  bool bLoadingSaved = false;
  bool bKeepGame = false;
  bool bTerminating = false;
  bool bReturnToGlobe = false;
  int32_t nGiftCity = 0;
  // Per-frame input flags.
  bool bLeftDown = false;
  bool bRightDown = false;
  bool bKeyDown = false;
  bool bControlTookClick = false;
  bool bAnyPress = false;
  int32_t nLevelStarted = 0;
  int32_t nAdjust = 0;
  int32_t nReservedTrailer = 0;
  int32_t nMusicTrack = 0;
  CSpriteNum64* pEarnings = nullptr;
  CSpriteTimeNum* pTimer = nullptr;
};
PlayGame& GetPlayGame();

// Dialogs of the play screen that live in the screens library, installed by
// it at start; the defaults show nothing and leave the game as it was.
class CPlayDialogs {
 public:
  virtual ~CPlayDialogs() = default;
  virtual bool ShowQuitDialog(bool /*bDim*/) { return false; }
  virtual bool ShowGameplayDialog(bool /*bDim*/) { return false; }
  virtual void FlagHowToPlayFromPlay() {}
  // What the QUIT dialog left: quit the program / stay in the game.
  virtual bool GetQuitToDesktop() { return false; }
  virtual bool GetQuitCancelled() { return true; }
};
CPlayDialogs& GetPlayDialogs();
// Null restores the default.
void SetPlayDialogs(CPlayDialogs* pDialogs);

class CPlayState : public CGameState {
 public:
  // The size of the play state's trailer in the saved body.
  static constexpr int kTrailerValues = 53;
  static constexpr int kTrailerSize = kTrailerValues * 4;

  CPlayState() = default;
  ~CPlayState() override;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool OnSuspend(int nType) override;
  bool OnResume(int nType) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnChar(WPARAM, LPARAM) override { return false; }
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnRButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnScreenChange() override;
  bool OnRestore() override;
  bool Redraw(bool bAsBackground) override;

  bool SetSub(int32_t nSub);
  void SetSubDelayed(int32_t nSub, int32_t nMs);
  void PostCommandDelayed(int32_t nId, int32_t nMs);
  bool Checkpoint();
  bool CheckpointNow();
  // The game written before the player leaves it: false only when there was
  // a game to write and the file could not be written (the player is told
  // and stays); the Term after a true answer writes nothing more.
  bool SaveBeforeLeaving();
  // Why the checkpoint of a second is skipped now: the level is not running,
  // or a tip arrow, a level sign, a demolition explosion or a worker truck is
  // on the screen.
  bool CheckpointRefused() const;
  int32_t GetCheckpointCountdown() const { return m_nCheckpointCountdown; }
  static void NewGame();
  bool IsRunning() const { return m_nSub != PLAYSUB_FROZEN; }

  // The saved body; each returns the pointer behind what it wrote or read,
  // null on failure. A refused body changes nothing in the live game.
  BYTE* SaveGameData(BYTE* p, BYTE* pEnd) const;
  const BYTE* LoadGameData(const BYTE* p, const BYTE* pEnd);

  CQorGuiMgr& GetGuiList();
  const CQorGuiMgr* GetControlList() const override;

  int32_t GetSub() const { return m_nSub; }
  int32_t GetDelayedSub() const { return m_nDelayedSub; }
  int32_t GetDelayedSubDue() const { return m_nDelayedSubDue; }
  int32_t GetDelayedCommand() const { return m_nDelayedCmd; }
  int32_t GetMsInSub() const { return m_nMsInSub; }
  int32_t GetDelayedCommandDue() const { return m_nDelayedCmdDue; }
  int32_t GetReservedPending(int i) const { return (i >= 0 && i < 3) ? m_anReservedPending[i] : 0; }
  int32_t GetReservedTip(int i) const { return (i >= 0 && i < 5) ? m_anReservedTip[i] : 0; }
  // The loaded sub-state values (no step runs).
  void RestoreSubStates(int32_t nSub, int32_t nMsInSub, int32_t nDelayedSub, int32_t nDelayedDue, int32_t nCmd,
                        int32_t nCmdDue, const int32_t* pPending, const int32_t* pTip);

  // Level end tests of one frame (also run by Frame).
  void TestLevelEnd();
  // The steps of a frame after the per-frame updates: timers, level end,
  // delayed sub-state and command.
  void RunTimers();

 private:
  bool SetSub_Reset();
  // What a load makes again: number sprites, sign pictures, controls.
  void AfterLoad();
  bool RunStep(int32_t nSub);
  void CreateButtons();
  void ApplyWindowModeToButtons();
  void CreateSkipTutorialButton();
  void HideSkipTutorialButton();
  void MakeNumberSprites();
  void MakeSignPictures();
  void RedrawAll(bool bWipe);
  void FrameOnce();
  bool OnMessageBoxAnswer(int32_t nReply);
  bool OnMenuAnswer(int32_t nButton);
  bool OnDeveloperKey(WPARAM nKey);
  bool OnDevPlotAction(int32_t nArg);
  void AddMoney(int32_t n);
  void AddMaterials(int32_t n);
  void AddWorkers(int32_t n);
  void AddEarnings(int64_t n);
  void StopPlay();
  bool TryPersonClick(int x, int y);

  int32_t m_nSub = 0;
  int32_t m_nDelayedSub = 0;
  int32_t m_nDelayedSubDue = 0;
  int32_t m_nDelayedCmd = 0;
  int32_t m_nDelayedCmdDue = 0;
  int32_t m_anReservedPending[3] = {};
  int32_t m_nMsInSub = 0;
  int32_t m_anReservedTip[5] = {};
  int32_t m_nCheckpointCountdown = 0;
  bool m_bRegistered = false;
  bool m_bSavedBeforeLeaving = false;
  bool m_bTellSaveFailed = false;
  bool m_bLevelDonePosted = false;
};

// The registered play state, or null.
CPlayState* GetPlayState();
// Registers the play state's maker and the hooks the model reads.
void InstallPlayState();
// The command that chooses the next new game's level (lParam mode x 1000 +
// level), taken outside the play screen; false for any other command.
bool OnPlayStartLevelCommand(int nId, LPARAM lParam);
