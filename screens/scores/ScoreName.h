// SCORENAME: the score name of a finished casual game, then the exchange of
// the 18 score tables with the leaderboard (working picture and Cancel; a
// failure notice with OK and the world-records check box).
#pragma once

#include <cstdint>
#include <functional>

#include "screens/dialogs/ScreenDialog.h"
#include "shell/gamemgr/CommandIds.h"
#include "zuv32/libs/Util/QorUtf.h"

class CHighScoreMgrBase;

enum ScoreNameCommand : int {
  kCmdScoreNameRecordsOff = kCmdCheckOff,
  kCmdScoreNameRecordsOn = kCmdCheckOn,
};

// What the finished game leaves for the score screens; the play screen fills it.
struct ScoreGameValues {
  int nCasualLevel = 1;  // the casual town selected, 1..6
};
ScoreGameValues& GetScoreGameValues();
// The finished casual game's facts for its entry in the town's local table:
// the level time, the workers hired and the materials spent of the game.
void InstallFinishedGameSource();

// The 18 tables in exchange order: local towns 1-6, daily 1-6, all-time 1-6.
// Tests hand in their own; null puts the game's tables back.
using ScoreExchangeTables = std::function<CHighScoreMgrBase*(int nTable)>;
void SetScoreExchangeTables(ScoreExchangeTables fn);
CHighScoreMgrBase* GetScoreExchangeTable(int nTable);

class CScoreNameState : public CScreenDialog {
 public:
  static constexpr int kTables = 18;
  static constexpr int kLocalTables = 6;
  static constexpr int kNameUnits = 128;
  static constexpr DWORD kTableSpacingMs = 333;
  static constexpr DWORD kCaretMs = 250;
  static constexpr DWORD kAnimationMs = 250;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool Redraw(bool bAsBackground) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnChar(WPARAM wParam, LPARAM lParam) override;
  bool OnImeChar(WPARAM wParam, LPARAM lParam) override;
  bool OnImeStartComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
  bool OnImeEndComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
  bool OnImeComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;

  // One typed character (8 is Backspace); true when the name changed.
  bool AddChar(int ch);
  void BeginSubmit();
  void UpdateSubmit();
  void CancelSubmit();
  void EndSubmit();
  void UpdateWorkingAnimation();
  void DrawNameEdit(bool bIntoCopy);
  // The input method's composition window at a point of the screen, or back
  // in its default place.
  void SetImeWindowPos(int x, int y);
  void ResetImeWindowPos();

  // The name without the caret, and as shown.
  const char* GetName() const { return m_sName; }
  const char* GetShownName() const { return m_sShown; }
  bool IsSubmitMode() const { return m_bSubmitMode; }
  bool IsSubmitting() const { return m_bSubmitting; }
  bool IsFailureView() const { return m_bFailureView; }
  bool IsClosingAtOnce() const { return m_bCloseAtOnce; }
  bool IsComposing() const { return m_bComposing; }
  int GetTablesStarted() const { return m_nTablesStarted; }
  int GetWorkingFrame() const { return m_nWorkingFrame; }

 private:
  bool IsImeLanguage() const;
  // The fonts of the field draw the code point (no empty box).
  static bool CanDraw(UTF32 nCodePoint);
  void UpdateShownName();
  void SwitchView(const char* sSetName, int nFrame);
  void Close(int nCommand);
  void CopyRankedEntry(int nRank, bool bAlltime);

  char m_sName[130] = {};
  char m_sShown[132] = {};
  UTF16 m_wName[130] = {};
  int m_nLeadByte = 0;
  bool m_bCaretVisible = false;
  DWORD m_nCaretTime = 0;
  bool m_bCaretDisabled = false;
  bool m_bComposing = false;
  bool m_bSubmitMode = false;
  bool m_bSubmitting = false;
  bool m_bFailureView = false;
  bool m_bCloseAtOnce = false;
  bool m_bCheated = false;
  int m_nTablesStarted = 0;
  bool m_bStartFailed[kTables] = {};
  int m_nPoll[kTables] = {};
  DWORD m_nSubmitStart = 0;  // the multimedia clock: steady, unlike the wall clock
  int m_nWorkingFrame = 5;
  DWORD m_nWorkingTime = 0;
  bool m_bFlipPresentation = true;
  int m_nMaxSize = 128;
  bool m_bForceNoWorldRecords = false;
};
